#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the tools need.
# With --sanitizers, also clang, its sanitizer and libFuzzer runtimes and the
# symbolizer (scripts/sanitize.sh, scripts/fuzz.sh). With --packaging, also the
# tools that make and check the release packages (scripts/package.sh,
# scripts/check-packages.sh): NSIS, zip, the Debian packaging tools and
# lintian, the Markdown renderer for the manual and help2man for the man page.
# FluidSynth and the General MIDI sound font play the second input of the
# factory presets' test (a low tuba melody) and the recorded-like instrument
# phrases of the real-time bench (scripts/instrument-phrases.sh); --instruments
# is kept for the bench's scripts and asks for nothing more.
# Idempotent and non-interactive; does nothing but a dpkg query when all is present.
set -euo pipefail

packages=(
  cmake g++ pkg-config make ccache
  juce-modules-source
  libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev
  libxinerama-dev libxcursor-dev libxcomposite-dev libxext-dev libgl-dev
  libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-inter
  xvfb xauth x11-utils imagemagick
  libjack-jackd2-dev jackd2 xdotool
  clang-format python3-mido
  fluidsynth fluid-soundfont-gm
)
for option in "$@"; do
  case "$option" in
    --sanitizers) packages+=(clang libclang-rt-14-dev llvm) ;;
    --packaging) packages+=(nsis zip unzip dpkg-dev binutils xz-utils lintian cmark-gfm help2man) ;;
    --instruments) packages+=(fluidsynth fluid-soundfont-gm) ;;
    *) echo "usage: $0 [--sanitizers] [--packaging] [--instruments]" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}" >&2
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
