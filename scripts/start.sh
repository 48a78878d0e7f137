#!/usr/bin/env bash
# Builds Quillborne (front end and native program) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
# A build folder of its own, apart from check.sh's build/check of another build type, so that
# running one after the other rebuilds nothing.
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target quillborne
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "start: built $build/quillborne, but there is no display to open its window on" >&2
  exit 1
fi
exec "./$build/quillborne"
