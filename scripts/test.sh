#!/usr/bin/env bash
# Sets up the machine, builds the plug-in, the tools and the tests, checks the
# product code's formatting (.clang-format), and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
bash scripts/check-format.sh
cd build
bash ../scripts/with-display.sh ctest --output-on-failure --timeout 900 -j1
