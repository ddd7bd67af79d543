#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test through CTest: first the
# whole suite under AddressSanitizer and UndefinedBehaviorSanitizer, then the
# normal build. Exits non-zero on any failure or sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh

jobs=$(nproc)

configure_and_build() {
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
}

# Sanitizer suite.
configure_and_build "$root/build-asan" -DCV_SANITIZE=ON
ctest --test-dir "$root/build-asan" --output-on-failure -j"$jobs" --timeout 900

# Normal suite; CTest's summary closes the output.
configure_and_build "$root/build" -DCV_SANITIZE=OFF
ctest --test-dir "$root/build" --output-on-failure -j"$jobs" --timeout 900
