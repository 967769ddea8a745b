#!/bin/bash
# Tries tolvan against the bundled simulated BMC: builds if needed, starts bmcsim with the
# default scenario, runs tolvan with the given operands through the device shim, stops bmcsim.
# The simulated BMC's state persists in build/try-state.json (delete it to start afresh);
# waits (settle times, restarts) pass at once.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$ROOT/build"

if [ ! -x "$BUILD/tolvan" ] || [ ! -x "$BUILD/sim/bmcsim" ] || [ ! -f "$BUILD/shim/libipmishim.so" ]; then
  if ! dpkg-query -W -f='${Status}' nlohmann-json3-dev 2>/dev/null | grep -q "ok installed"; then
    "$ROOT/scripts/install-deps.sh"
  fi
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Debug >/dev/null
  cmake --build "$BUILD" -j"$(nproc)" --target tolvan bmcsim ipmishim >/dev/null
fi

WORK="$(mktemp -d)"
SIM_PID=""
cleanup() {
  if [ -n "$SIM_PID" ]; then kill "$SIM_PID" 2>/dev/null || true; wait "$SIM_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

mkfifo "$WORK/ready"
"$BUILD/sim/bmcsim" --scenario "$ROOT/sim/scenarios/default" --state "$BUILD/try-state.json" \
  --unix "$WORK/bmc.sock" >"$WORK/ready" &
SIM_PID=$!
read -r -t 10 _ <"$WORK/ready"

status=0
LD_PRELOAD="$BUILD/shim/libipmishim.so" IPMISHIM_UNIX="$WORK/bmc.sock" \
  IPMISHIM_SLEEP_LOG=/dev/null "$BUILD/tolvan" "$@" || status=$?
exit "$status"
