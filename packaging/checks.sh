# Sourced by the package checks: one line per check, "ok" or "FAIL" first, as
# velisto-host-check prints them, and a count of the failures.
failures=0

# check DESCRIPTION COMMAND...: runs the command; it passes when it exits with 0.
check() {
  if "${@:2}"; then echo "ok    $1"; else echo "FAIL  $1"; failures=$((failures + 1)); fi
}

# host_check_passes PROGRAM... BUNDLE: velisto-host-check (or a command that
# runs it) on BUNDLE, its lines indented; passes when it exits with 0 and its
# own last line counts no failure.
host_check_passes() {
  local log status
  log=$(mktemp)
  "$@" | tr -d '\r' > "$log"
  status=${PIPESTATUS[0]}
  sed 's/^/      /' "$log"
  tail -n1 "$log" | grep -qE '^[1-9][0-9]* passed, 0 failed$' && [ "$status" -eq 0 ]
  status=$?
  rm -f "$log"
  return $status
}

# finish NAME: the closing line; exits non-zero after a failure.
finish() {
  if [ "$failures" -eq 0 ]; then
    echo "$1: all passed"
  else
    echo "$1: $failures failed"
    exit 1
  fi
}
