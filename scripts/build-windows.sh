#!/usr/bin/env bash
# Cross-builds the plug-in for 64-bit Windows with Debian's MinGW-w64 and checks
# the result under Wine.
#
#   scripts/build-windows.sh              build, inspect the DLL, run the host check under Wine
#   scripts/build-windows.sh --no-check   build and inspect only
#
# Output (build folder: build-win/, or $VELISTO_WINDOWS_BUILD):
#   build-win/velisto/Velisto_artefacts/Release/VST3/Velisto.vst3   the bundle
#   build-win/velisto/tools/velisto-host-check.exe, velisto-host.exe
#   build-win/velisto/Velisto_artefacts/Release/Standalone/Velisto.exe   the app
#   build-win/app-window.png   the app's window under Wine (the check's picture)
#   build-win/editor-windows-{96,144,192}dpi.png   the hosted editor under Wine at
#     those resolutions (scripts/windows-scale-check.sh)
#
# Runs as root or with sudo on Debian 12. Everything comes from Debian's package
# archive: the compilers, Wine, and the sources of libpng and libjpeg-turbo, which
# are built here as static libraries (Debian's JUCE uses the system's image codecs
# instead of its bundled copies, and Debian ships no MinGW build of them). The
# sources are fetched with a private apt list under the build folder, made of
# source entries for the archives the machine's own apt lists name
# (scripts/apt-source-entries.sh); the system's apt configuration is not touched. Each step is skipped when its
# result is there, so a second run only rebuilds what changed and re-checks.
# JOBS sets the parallel compile jobs (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${VELISTO_WINDOWS_BUILD:-$root/build-win}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
check=1
case "${1:-}" in
  "") ;;
  --no-check) check=0 ;;
  *) echo "usage: $0 [--no-check]" >&2; exit 2 ;;
esac

triple=x86_64-w64-mingw32
toolchain=$root/cmake/mingw-w64-x86_64.cmake
deps=$out/deps
prefix=$deps/prefix
started=$SECONDS
step() { printf 'build-windows: %s (%ds)\n' "$1" $((SECONDS - started)); }

# --- Packages -----------------------------------------------------------------
# The Linux build's packages (CMake, JUCE, the fonts, Xvfb), then the cross tools.
bash scripts/setup.sh
packages=(
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  libz-mingw-w64-dev
  wine wine64
  dpkg-dev xz-utils
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  step "installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# --- Static image codecs --------------------------------------------------------
# libpng and libjpeg-turbo from Debian's source packages, built for the target
# once. libjpeg-turbo: no SIMD (it would need NASM for the target) and no
# TurboJPEG API (JUCE uses the classic one).
# Source package $1 into $deps/src with apt options $2...: the newest version
# that can be fetched. An archive may list a version in its index and still not
# serve its files (a mirror without the security archive's sources), so older
# versions are tried in turn.
fetch_source() {
  local package=$1; shift
  local versions=() i j swap
  mapfile -t versions < <(apt-cache "$@" showsrc "$package" | sed -n 's/^Version: //p' | sort -u)
  for ((i = 0; i < ${#versions[@]}; i++)); do
    for ((j = i + 1; j < ${#versions[@]}; j++)); do
      if dpkg --compare-versions "${versions[j]}" gt "${versions[i]}"; then
        swap=${versions[i]}; versions[i]=${versions[j]}; versions[j]=$swap
      fi
    done
  done
  for version in "${versions[@]}"; do
    if (cd "$deps/src" && apt-get "$@" source -qq "$package=$version" >/dev/null 2>&1); then
      step "fetched $package $version"
      return 0
    fi
    step "$package $version could not be fetched; trying an older version"
  done
  echo "build-windows: no version of the $package source could be fetched" >&2
  return 1
}

build_codecs() {
  rm -rf "$deps"
  mkdir -p "$deps/apt/lists/partial" "$deps/apt/cache/archives/partial" "$deps/src"
  # Source entries for the archives this machine already uses, whatever they are.
  bash scripts/apt-source-entries.sh > "$deps/apt/sources.list"
  local apt=(-o "Dir::Etc::SourceList=$deps/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
             -o "Dir::State::Lists=$deps/apt/lists" -o "Dir::Cache=$deps/apt/cache"
             -o APT::Sandbox::User=root)
  step "fetching the libpng and libjpeg-turbo sources"
  apt-get "${apt[@]}" update -qq
  fetch_source libpng1.6 "${apt[@]}"
  fetch_source libjpeg-turbo "${apt[@]}"
  local png jpeg
  png=$(find "$deps/src" -maxdepth 1 -type d -name 'libpng1.6-*' | head -n1)
  jpeg=$(find "$deps/src" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n1)

  local common=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
                -DCMAKE_INSTALL_PREFIX="$prefix")
  step "building libpng"
  cmake -S "$png" -B "$deps/build-png" "${common[@]}" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF \
    -DZLIB_LIBRARY="/usr/$triple/lib/libz.a" -DZLIB_INCLUDE_DIR="/usr/$triple/include" >/dev/null
  cmake --build "$deps/build-png" -j"$jobs" >/dev/null
  cmake --install "$deps/build-png" >/dev/null

  step "building libjpeg-turbo"
  cmake -S "$jpeg" -B "$deps/build-jpeg" "${common[@]}" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF >/dev/null
  cmake --build "$deps/build-jpeg" -j"$jobs" --target jpeg-static >/dev/null
  install -d "$prefix/include" "$prefix/lib"
  install -m 644 "$deps/build-jpeg/libjpeg.a" "$prefix/lib/"
  install -m 644 "$deps/build-jpeg/jconfig.h" "$jpeg/jpeglib.h" "$jpeg/jmorecfg.h" "$jpeg/jerror.h" \
    "$prefix/include/"
  # JUCE asks for the library's internals (JPEG_INTERNALS), so jpegint.h too.
  install -m 644 "$jpeg/jpegint.h" "$prefix/include/"
  # JUCE includes jpeglib.h inside a namespace of its own and names that
  # namespace's boolean; windows.h has already declared one globally, which makes
  # the Windows jconfig.h skip its typedef. Declare it always (same type).
  sed -i '/#ifndef __RPCNDR_H__/{N;N;s/#ifndef __RPCNDR_H__[^\n]*\n\(typedef unsigned char boolean;\)\n#endif/\1/}' \
    "$prefix/include/jconfig.h"
  grep -q '^typedef unsigned char boolean;' "$prefix/include/jconfig.h"
  touch "$prefix/.done"
}
if [ ! -f "$prefix/.done" ]; then
  build_codecs
fi

# --- The plug-in and the host programs -------------------------------------------
build=$out/velisto
# Configured on every run: a build folder made before a target was added would
# not know it, and make is asked for all the targets at once below.
step "configuring"
# The toolchain searches the target's root only, so JUCE's own CMake package
# (with its native juceaide) is named here.
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DVELISTO_WINDOWS_PREFIX="$prefix" \
  -DJUCE_DIR="$(dirname "$(dpkg -L juce-modules-source | grep '/JUCEConfig.cmake$' | head -n1)")" \
  -DVELISTO_BUILD_TESTS=OFF >/dev/null
step "building"
cmake --build "$build" -j"$jobs" --target Velisto_VST3 Velisto_Standalone velisto-host velisto-host-check velisto-screenshot

bundle=$build/Velisto_artefacts/Release/VST3/Velisto.vst3
dll=$bundle/Contents/x86_64-win/Velisto.vst3
check_exe=$build/tools/velisto-host-check.exe
screenshot_exe=$build/tools/velisto-screenshot.exe
app_exe=$build/Velisto_artefacts/Release/Standalone/Velisto.exe

# --- What the DLL exports and imports --------------------------------------------
# A VST3 module's entry points, and nothing but Windows' own DLLs to load: the
# compiler's runtimes and the codecs are linked in statically.
step "inspecting $dll"
dump=$($triple-objdump -p "$dll")
file_format=$(printf '%s\n' "$dump" | sed -n 's/.*file format \(.*\)$/\1/p' | head -n1)
exports=$(printf '%s\n' "$dump" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' \
          | sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p')
imports=$(printf '%s\n' "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p')
echo "format:  $file_format"
echo "exports: $(echo $exports)"
echo "imports: $(echo $imports)"
system_dlls=(
  advapi32.dll bcrypt.dll comctl32.dll comdlg32.dll crypt32.dll d2d1.dll d3d11.dll dwmapi.dll
  dwrite.dll dxgi.dll gdi32.dll imm32.dll iphlpapi.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll
  opengl32.dll rpcrt4.dll setupapi.dll shell32.dll shlwapi.dll user32.dll userenv.dll uxtheme.dll
  version.dll wininet.dll winmm.dll winspool.drv ws2_32.dll wsock32.dll
  avrt.dll dsound.dll ksuser.dll
)
problems=()
[ "$file_format" = "pei-x86-64" ] || problems+=("not a PE32+ x86-64 image ($file_format)")
for name in InitDll ExitDll GetPluginFactory; do
  grep -qx "$name" <<<"$exports" || problems+=("no export $name")
done
# check_imports WHO IMPORTS: every DLL named in IMPORTS (one a line) is Windows' own.
check_imports() {
  local who=$1 lib lower
  while read -r lib; do
    [ -n "$lib" ] || continue
    lower=$(tr '[:upper:]' '[:lower:]' <<<"$lib")
    [[ " ${system_dlls[*]} " == *" $lower "* ]] || problems+=("$who imports $lib, not a Windows system DLL")
  done <<<"$2"
}
check_imports "the module" "$imports"
# The app, the same way: a PE32+ program that loads nothing but Windows' DLLs.
app_dump=$($triple-objdump -p "$app_exe")
app_imports=$(printf '%s\n' "$app_dump" | sed -n 's/^[[:space:]]*DLL Name: //p')
echo "app imports: $(echo $app_imports)"
grep -q 'file format pei-x86-64' <<<"$app_dump" || problems+=("the app is not a PE32+ x86-64 image")
check_imports "the app" "$app_imports"
if [ ${#problems[@]} -gt 0 ]; then
  printf 'build-windows: %s\n' "${problems[@]}" >&2
  exit 1
fi
echo "build-windows: $bundle"

[ "$check" -eq 1 ] || { step "done"; exit 0; }

# --- The host check under Wine ------------------------------------------------------
# A prefix of its own under the build folder; no Mono or Gecko (nothing here
# needs .NET or HTML, and Wine would offer to download them); a virtual display
# for the window classes JUCE registers at start.
export WINEPREFIX=$out/wine WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  step "making a Wine prefix"
  rm -rf "$WINEPREFIX"
  xvfb-run -a bash -c 'wineboot --init >/dev/null 2>&1; wineserver -w'
fi
step "running velisto-host-check under Wine"
# Wine maps the Unix root to drive Z:.
bundle_win="Z:$(tr / '\\' <<<"$bundle")"
# The program writes Windows line ends; the closing line is read as plain text.
set +e
xvfb-run -a bash -c 'wine "$0" "$1"; status=$?; wineserver -w; exit $status' "$check_exe" "$bundle_win" \
  | tr -d '\r'
status=${PIPESTATUS[0]}
set -e
[ "$status" -eq 0 ] || { step "done"; exit $status; }

# --- The app under Wine --------------------------------------------------------------
# Started as on a first start (no settings file in the prefix), its window
# drawn and pictured, then closed with its own close button; it must exit with 0.
step "starting the app under Wine"
rm -f "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/Velisto/Velisto.settings
xvfb-run -a -s "-screen 0 1280x1024x24" bash scripts/windows-app-check.sh "$app_exe" "$out/app-window.png"

# --- The editor at the display's scale under Wine --------------------------------------
step "the editor under Wine at 96, 144 and 192 dpi"
xvfb-run -a -s "-screen 0 2048x1536x24" bash scripts/windows-scale-check.sh "$screenshot_exe" "$bundle_win" "$out"
step "done"

