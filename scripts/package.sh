#!/usr/bin/env bash
# Builds the Linux and Windows bundles in Release (or reuses them) and writes
# the release downloads into dist/:
#
#   dist/Velisto-VERSION-windows-x64-setup.exe   NSIS installer (packaging/windows/Velisto.nsi)
#   dist/Velisto-VERSION-windows-x64.zip         the Windows bundle, the app and the manual
#   dist/velisto_VERSION_amd64.deb               Debian package (packaging/debian.sh)
#   dist/Velisto-VERSION-linux-x86_64.tar.gz     the Linux bundle, velisto-render, the app, the manuals
#   dist/SHA256SUMS
#
#   scripts/package.sh              build what is missing or out of date (build/, build-win/), then package
#   scripts/package.sh --no-build   package the bundles build/ and build-win/ hold as they are (CI, after its builds)
#
# VERSION is the CMake project's, as the builds read it. Every file time in the
# archives is the last commit's (SOURCE_DATE_EPOCH, unless set), so that two
# runs over the same builds write the same bytes. The work folder is
# build-package/; VELISTO_DIST names another output folder than dist/. JOBS sets
# the compile jobs of the builds (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=1
case "${1:-}" in
  "") ;;
  --no-build) build=0 ;;
  *) echo "usage: $0 [--no-build]" >&2; exit 2 ;;
esac
dist=${VELISTO_DIST:-$root/dist}
work=$root/build-package
started=$SECONDS
step() { printf 'package: %s (%ds)\n' "$1" $((SECONDS - started)); }

bash scripts/setup.sh --packaging

linux_bundle=build/Velisto_artefacts/Release/VST3/Velisto.vst3
render=build/tools/velisto-render
app=build/Velisto_artefacts/Release/Standalone/velisto
windows_build=${VELISTO_WINDOWS_BUILD:-$root/build-win}/velisto
windows_bundle=$windows_build/Velisto_artefacts/Release/VST3/Velisto.vst3
windows_app=$windows_build/Velisto_artefacts/Release/Standalone/Velisto.exe
if [ "$build" -eq 1 ]; then
  step "building the Linux bundle, velisto-render and the app"
  bash scripts/build.sh Velisto_VST3 velisto-render velisto-host-check Velisto_Standalone
  step "building the Windows bundle"
  bash scripts/build-windows.sh --no-check
fi
for needed in "$linux_bundle/Contents/x86_64-linux/Velisto.so" "$render" "$app" \
              "$windows_bundle/Contents/x86_64-win/Velisto.vst3" "$windows_app"; do
  [ -f "$needed" ] || { echo "package: $needed is missing: build it first (or run without --no-build)" >&2; exit 1; }
done

# One version: the project's, as both builds configured it and the program reports it.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/CMakeCache.txt)
windows_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$windows_build/CMakeCache.txt")
render_version=$("$render" --version | sed -n 's/^velisto-render //p')
if [ -z "$version" ] || [ "$windows_version" != "$version" ] || [ "$render_version" != "$version" ]; then
  echo "package: the versions differ: build/ $version, the Windows build $windows_version, velisto-render $render_version" >&2
  exit 1
fi
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
step "Velisto $version, file times $(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S') UTC"

rm -rf "$work"
mkdir -p "$work/manual" "$dist"
bash packaging/manual.sh "$version" "$work/manual"
manual=$work/manual/Velisto-Manual.html
# The man page from velisto-render's own --help and --version, with the
# examples and exit codes of packaging/velisto-render.h2m.
help2man --no-info --section=1 --name="render audio through the Velisto VST3 plug-in" \
  --include=packaging/velisto-render.h2m --output="$work/velisto-render.1" "$render"

# The factory presets as .vstpreset files, a folder per category, with the
# component state the built Linux bundle saves (the Windows one saves the same).
presets=$work/presets
"$render" --quiet --bundle "$linux_bundle" --write-factory-presets "$presets"

names=("Velisto-$version-windows-x64-setup.exe" "Velisto-$version-windows-x64.zip"
       "velisto_${version}_amd64.deb" "Velisto-$version-linux-x86_64.tar.gz")
for name in "${names[@]}" SHA256SUMS; do rm -f "$dist/$name"; done

step "Windows installer and zip"
bash packaging/windows.sh "$version" "$windows_bundle" "$windows_app" "$manual" "$presets" "$work" "$dist"
step "Debian package"
bash packaging/debian.sh "$version" "$linux_bundle" "$render" "$app" "$work/velisto-render.1" "$manual" "$presets" "$work" "$dist"
step "tarball"
bash packaging/tarball.sh "$version" "$linux_bundle" "$render" "$app" "$work/velisto-render.1" "$manual" "$presets" "$work" "$dist"

(cd "$dist" && sha256sum "${names[@]}" > SHA256SUMS)
step "done"
(cd "$dist" && ls -l "${names[@]}" SHA256SUMS)
