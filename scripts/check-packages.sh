#!/usr/bin/env bash
# Proves the downloads that scripts/package.sh wrote into dist/ by installing
# each the way a user does and loading the installed plug-in:
#
#   1. the checksums in dist/SHA256SUMS hold;
#   2. Windows, under Wine in a fresh prefix (packaging/check-windows.sh): the
#      installer silently, the host check on the installed bundle, the zip's
#      bundle against it, an install over an older version, the uninstaller;
#   3. Linux (packaging/check-debian.sh): lintian, dpkg -i, the installed
#      velisto-render and the host check on /usr/lib/vst3/Velisto.vst3, dpkg -r
#      (also after a failure); the tarball (packaging/check-tarball.sh);
#   4. scripts/package.sh --no-build once more into another folder writes the
#      same bytes.
# The host checks are the builds' own (build/tools/velisto-host-check and the
# Windows build's velisto-host-check.exe). A failing stage does not stop the
# others; the last line names what passed and what failed, and the exit status
# is non-zero after a failure. Needs root or sudo (dpkg).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
dist=${VELISTO_DIST:-$root/dist}
windows_build=${VELISTO_WINDOWS_BUILD:-$root/build-win}/velisto
bash scripts/setup.sh --packaging

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/CMakeCache.txt)
names=("Velisto-$version-windows-x64-setup.exe" "Velisto-$version-windows-x64.zip"
       "velisto_${version}_amd64.deb" "Velisto-$version-linux-x86_64.tar.gz")
passed=() failed=()
stage_started=$SECONDS
stage() { # stage NAME COMMAND...: runs one stage and times it
  echo "check-packages: $1"
  if "${@:2}"; then passed+=("$1"); else failed+=("$1"); fi
  echo "check-packages: $1 took $((SECONDS - stage_started)) s"
  stage_started=$SECONDS
}
on_display() { bash scripts/with-display.sh "$@"; }

stage "checksums" bash -c 'cd "$0" && sha256sum --strict -c SHA256SUMS' "$dist"
stage "Windows installer and zip" on_display bash packaging/check-windows.sh "$dist" "$version" \
  "$windows_build/tools/velisto-host-check.exe"
stage "Debian package" on_display bash packaging/check-debian.sh "$dist/velisto_${version}_amd64.deb" "$version" \
  build/tools/velisto-host-check
stage "tarball" on_display bash packaging/check-tarball.sh "$dist/Velisto-$version-linux-x86_64.tar.gz" "$version" \
  build/tools/velisto-host-check

again=$(mktemp -d)
trap 'rm -rf "$again"' EXIT
same_bytes() {
  VELISTO_DIST=$again bash scripts/package.sh --no-build >/dev/null || return 1
  local name different=0
  for name in "${names[@]}" SHA256SUMS; do
    if cmp -s "$dist/$name" "$again/$name"; then echo "ok    $name"; else echo "FAIL  $name differs"; different=1; fi
  done
  return $different
}
stage "a second packaging writes the same bytes" same_bytes

if [ ${#failed[@]} -eq 0 ]; then
  echo "check-packages: all passed (${#passed[@]} stages: $(IFS=,; echo "${passed[*]}" | sed 's/,/, /g'))"
else
  echo "check-packages: FAILED: $(IFS=,; echo "${failed[*]}" | sed 's/,/, /g')"
  exit 1
fi
