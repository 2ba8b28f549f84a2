# Sourced by the scripts and tests that drive windows on an X display.
#
# window_shown PATTERN TRIES [PID]: prints the first window whose name matches
# PATTERN (xdotool's, a regular expression) once it is viewable, trying every
# 0.1 s up to TRIES times; prints nothing when none came, or as soon as the
# process PID (if given) has ended.
window_shown() {
  local found
  for _ in $(seq "$2"); do
    if [ -n "${3:-}" ] && ! kill -0 "$3" 2>/dev/null; then
      return 0
    fi
    found=$(xdotool search --name "$1" 2>/dev/null | head -n 1 || true)
    if [ -n "$found" ] && xwininfo -id "$found" 2>/dev/null | grep -q IsViewable; then
      echo "$found"
      return 0
    fi
    sleep 0.1
  done
}
