#!/usr/bin/env bash
# Cold start to the page's load event, and the memory of the process tree,
# under Xvfb: five runs per hardware-acceleration setting, medians reported.
# Each run gets a fresh, empty data folder (no website data, no caches).
#
#   bench/startup.sh [build dir]      (default: build)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
probe="$build/qb_startup_probe"
runs=5

if [[ -z "${QB_BENCH_INNER:-}" ]]; then
  [[ -x "$probe" ]] || { echo "build first: cmake --build $build --target qb_startup_probe" >&2; exit 1; }
  QB_BENCH_INNER=1 exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$build"
fi

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for accel in never default; do
  loads=()
  mems=()
  for ((i = 0; i < runs; i++)); do
    root="$(mktemp -d)"
    start=$(date +%s%N)
    out="$(XDG_DATA_HOME="$root/data" XDG_CACHE_HOME="$root/cache" XDG_CONFIG_HOME="$root/config" \
      "$probe" "--accel=$accel" 2>/dev/null)"
    rm -rf "$root"
    load=$(sed -n 's/^load_ns=//p' <<<"$out")
    pss=$(sed -n 's/^pss_kb=//p' <<<"$out")
    loads+=($(((load - start) / 1000000)))
    mems+=($((pss / 1024)))
  done
  echo "acceleration=$accel  load_ms: ${loads[*]}  median $(printf '%s\n' "${loads[@]}" | median) ms" \
    "| tree_pss_mib: ${mems[*]}  median $(printf '%s\n' "${mems[@]}" | median) MiB"
done
