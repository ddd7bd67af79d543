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

# Fuzzing: the credentials files and the children's output, a bounded run each
# (clang's libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer).
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCV_FUZZ=ON -DCV_FUZZ_SECONDS="${CV_FUZZ_SECONDS:-60}" >/dev/null
cmake --build "$root/build-fuzz" -j"$jobs" --target fuzz_store fuzz_protocol
ctest --test-dir "$root/build-fuzz" --output-on-failure -R '^fuzz_'

# Sanitizer suite.
configure_and_build "$root/build-asan" -DCV_SANITIZE=ON
ctest --test-dir "$root/build-asan" --output-on-failure -j"$jobs" --timeout 900

# Normal suite; CTest's summary closes the output.
configure_and_build "$root/build" -DCV_SANITIZE=OFF
ctest --test-dir "$root/build" --output-on-failure -j"$jobs" --timeout 900
