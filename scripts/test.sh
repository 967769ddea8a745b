#!/bin/bash
# Installs the build and test dependencies, builds everything and runs every test:
# unit and command tests (also under AddressSanitizer and UndefinedBehaviorSanitizer),
# the check against OpenIPMI's simulator, and the QEMU test of the 32-bit static build.
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=$(nproc)

scripts/install-deps.sh

echo "== 32-bit static build"
cmake -S . -B build-static32 -DTOLVAN_STATIC32=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-static32 -j"$JOBS"
file build-static32/tolvan

echo "== native build and tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Debug \
      -DTOLVAN_STATIC32_BINARY="$PWD/build-static32/tolvan" >/dev/null
cmake --build build -j"$JOBS"
ctest --test-dir build --output-on-failure -j"$JOBS"

echo "== sanitizer build and tests"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTOLVAN_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$JOBS"
ctest --test-dir build-asan --output-on-failure -j"$JOBS" -LE integration
