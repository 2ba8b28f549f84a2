#!/usr/bin/env bash
# Installs the Debian package on this machine the way a user does, checks it and
# what it holds, and removes it again, leaving the machine as it was:
#
#   packaging/check-debian.sh DEB VERSION HOST_CHECK
#
#  1. lintian finds no error and no warning in the package;
#  2. dpkg -i installs it: the bundle in /usr/lib/vst3, velisto-render and the
#     app velisto in /usr/bin with their man pages, the app's menu entry and
#     icon, the manual in /usr/share/doc/velisto;
#  3. the installed velisto-render reports VERSION and, with no --bundle, renders
#     the built-in demo through /usr/lib/vst3/Velisto.vst3 with the voices sounding;
#  4. the host check (HOST_CHECK, the build's velisto-host-check) passes on
#     /usr/lib/vst3/Velisto.vst3;
#  5. the factory presets are in /usr/share/vst3/presets/Orrinhall/Velisto, one
#     for each that velisto-render lists, and velisto-render loads one of them;
#  6. dpkg -r removes every file it installed.
# The package is removed on any exit, failed or not. A Velisto package that is
# already installed is left alone: the script refuses to run then. Needs root
# (or sudo).
set -euo pipefail
source "$(dirname "$0")/checks.sh"
[ $# -eq 3 ] || { echo "usage: $0 DEB VERSION HOST_CHECK" >&2; exit 2; }
deb=$(realpath "$1") version=$2 host_check=$(realpath "$3")
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

installed() { dpkg-query -W -f='${Status}' velisto 2>/dev/null | grep -q "install ok installed"; }
if installed; then
  echo "check-debian: a velisto package is installed already; remove it first (dpkg -r velisto)" >&2
  exit 1
fi
temp=$(mktemp -d)
cleanup() {
  if installed; then $SUDO dpkg -r velisto >/dev/null || true; fi
  rm -rf "$temp"
}
trap cleanup EXIT
# What dpkg -r must give back: whether /usr/lib/vst3 was there before.
vst3_before=$([ -d /usr/lib/vst3 ] && echo present || echo absent)

echo "check-debian: lintian $(basename "$deb")"
check "lintian finds no error and no warning" lintian --fail-on error,warning "$deb"

echo "check-debian: dpkg -i $(basename "$deb")"
check "dpkg -i installs it" $SUDO dpkg -i "$deb"
check "dpkg knows velisto $version as installed" \
  test "$(dpkg-query -W -f='${Status} ${Version}' velisto 2>/dev/null)" = "install ok installed $version"
for file in /usr/lib/vst3/Velisto.vst3/Contents/x86_64-linux/Velisto.so /usr/bin/velisto-render \
            /usr/share/man/man1/velisto-render.1.gz /usr/share/doc/velisto/manual.html \
            /usr/share/doc/velisto/copyright /usr/bin/velisto /usr/share/man/man1/velisto.1.gz \
            /usr/share/applications/velisto.desktop /usr/share/icons/hicolor/256x256/apps/velisto.png; do
  check "$file is installed" test -f "$file"
done
check "the app is the velisto on the PATH" test "$(command -v velisto)" = /usr/bin/velisto
check "its menu entry starts velisto with the velisto icon" \
  bash -c 'grep -qx "Exec=velisto" "$0" && grep -qx "Icon=velisto" "$0"' /usr/share/applications/velisto.desktop
# The installed app started as a user starts it: it must come up with its
# window and quit cleanly on SIGTERM (the app's own tests prove the rest).
app_starts_and_quits() {
  HOME=$temp/home velisto > "$temp/app.log" 2>&1 &
  local pid=$! window="" status=0
  for _ in $(seq 300); do
    window=$(xdotool search --name '^Velisto( |$)' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$window" ] || { kill -KILL "$pid" 2>/dev/null; return 1; }
  kill -TERM "$pid"
  wait "$pid" || status=$?
  return $status
}
check "the installed app opens its window and quits cleanly on SIGTERM" app_starts_and_quits
check "velisto-render is the one on the PATH" test "$(command -v velisto-render)" = /usr/bin/velisto-render
check "velisto-render --version says $version" test "$(velisto-render --version)" = "velisto-render $version"
# roff writes each option's dashes as \-\-.
man_page_names() { zcat /usr/share/man/man1/velisto-render.1.gz | grep -qF -- "\\-\\-$1"; }
check "the man page describes --bundle" man_page_names bundle
check "the man page describes --version" man_page_names version

summary=$temp/render.txt
renders_demo() {
  (cd "$temp" && velisto-render --demo-input demo-input.wav -o demo-output.wav --plot demo.png) > "$summary"
}
check "velisto-render renders the demo" renders_demo
sed 's/^/      /' "$summary"
check "it loaded /usr/lib/vst3/Velisto.vst3 by itself" grep -q ' through /usr/lib/vst3/Velisto.vst3 in ' "$summary"
check "the voices sounded" grep -q 'the generated voices sounded at ' "$summary"
check "it wrote the output and the plot" test -s "$temp/demo-output.wav" -a -s "$temp/demo.png"
check "the host check passes on /usr/lib/vst3/Velisto.vst3" host_check_passes "$host_check" /usr/lib/vst3/Velisto.vst3

presets=/usr/share/vst3/presets/Orrinhall/Velisto
listed_presets() { velisto-render --list-presets | sed -n 's/^  \([^:]*\): .*/\1/p' | LC_ALL=C sort; }
installed_presets() { find "$presets" -name '*.vstpreset' -printf '%f\n' | sed 's/\.vstpreset$//' | LC_ALL=C sort; }
check "the factory presets are installed, one file for each listed" \
  bash -c '[ -n "$1" ] && [ "$1" = "$2" ]' _ "$(listed_presets)" "$(installed_presets)"
loads_installed_preset() {
  local file
  file=$(find "$presets" -name '*.vstpreset' | LC_ALL=C sort | head -n 1)
  (cd "$temp" && velisto-render -q -o preset-output.wav --preset "$file" --save-state preset.state) && test -s "$temp/preset.state"
}
check "velisto-render loads an installed preset" loads_installed_preset

echo "check-debian: dpkg -r velisto"
listed=$temp/files.txt
dpkg-query -L velisto > "$listed"
check "dpkg -r removes it" $SUDO dpkg -r velisto
check "dpkg knows it as removed" bash -c '! dpkg-query -W -f="\${Status}" velisto 2>/dev/null | grep -q "install ok installed"'
leftover() { while read -r path; do [ ! -f "$path" ] || echo "$path"; done < "$listed"; }
check "none of its files is left" test -z "$(leftover)"
check "/usr/lib/vst3 is $vst3_before as before" \
  test "$([ -d /usr/lib/vst3 ] && echo present || echo absent)" = "$vst3_before"

finish check-debian
