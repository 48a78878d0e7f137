#!/usr/bin/env bash
# Builds Quillborne (front end and native program) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --target quillborne
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "start: built build/quillborne, but there is no display to open its window on" >&2
  exit 1
fi
exec ./build/quillborne
