#!/usr/bin/env bash
# From exec to what a writer sees, in the desktop program under Xvfb: the open
# chapter's text drawn on screen, and the library page drawn on an empty data
# folder; each with a cold and a warm shader cache, five runs each, median and
# range; and the memory of the process tree 5 s after the window mapped. A bare
# WebKitGTK window showing the same chapter as plain HTML is the floor. When
# ghostwriter is installed (apt-get install ghostwriter), it opens the same
# chapter as a .md file in the same run, and the program's figures are given as
# a ratio to it.
#
#   bench/first-text/run.sh [runs=5] [words=30000] [build dir]
#   QB_BENCH_FRAMES=dir keeps the photographs of every run (see screen_probe.cpp)
#   QB_BENCH_CASES="chapter library bare ghostwriter" picks the cases
#   QB_BENCH_STYLE=file.css adds that style sheet to the program's page (trials without a rebuild)
#   QB_BENCH_SETTLE=ms waits that long after the window mapped for the settled screen (default 5000)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
runs="${1:-5}"
words="${2:-30000}"
build="${3:-$here/../../build/release}"
build="$(cd "$build" && pwd)"
for tool in quillborne qb_screen_probe qb_first_text_page; do
  [[ -x "$build/$tool" ]] || { echo "build first: cmake --build $build --target $tool" >&2; exit 1; }
done

if [[ -z "${QB_BENCH_INNER:-}" ]]; then
  QB_BENCH_INNER=1 exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$runs" "$words" "$build"
fi

root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT

# A chapter of plain prose (what a novel's chapter mostly is): paragraphs of
# about 60 words under a heading every 25 paragraphs.
node --input-type=module -e "
  import { writeFileSync } from 'node:fs';
  const words = ('the light of early morning fell across the quiet harbour while old boats rocked against the ' +
    'stone and a gull cried somewhere above the roofs of the sleeping town where nobody yet had opened a single ' +
    'shutter').split(' ');
  const out = [];
  let count = 0;
  for (let p = 0; count < $words; p++) {
    if (p % 25 === 0) out.push('## Part of the morning ' + (p / 25 + 1));
    const line = [];
    for (let i = 0; i < 60; i++) line.push(words[(p * 11 + i * 7) % words.length]);
    count += 60;
    out.push(line.join(' ') + '.');
  }
  writeFileSync('$root/chapter.md', out.join('\n\n'));
  console.error('chapter: ' + count + ' words');
"

# One data folder that opens on the chapter, made once through the front end.
mkdir -p "$root/prepared/data" "$root/prepared/cache" "$root/prepared/config" "$root/prepared/home"
XDG_DATA_HOME="$root/prepared/data" XDG_CACHE_HOME="$root/prepared/cache" XDG_CONFIG_HOME="$root/prepared/config" \
  HOME="$root/prepared/home" "$build/qb_first_text_page" prepare "$root/chapter.md" 2>/dev/null

stat() { # name of a field, then the runs' key=value lines on standard input
  sed -n "s/.*\b$1=\([0-9]*\).*/\1/p" | sort -n |
    awk '{ v[NR] = $1 } END { printf "%s (%s-%s)", v[int((NR + 1) / 2)], v[1], v[NR] }'
}

# One start of a case with the given cache folder; prints the probe's line.
start() { # case, cache folder, run number, cold or warm
  local run="$root/run" frames=()
  rm -rf "$run"
  mkdir -p "$run/data" "$run/config" "$run/home"
  [[ "$1" == chapter ]] && cp -a "$root/prepared/data/." "$run/data/"
  if [[ -n "${QB_BENCH_FRAMES:-}" ]]; then
    mkdir -p "$QB_BENCH_FRAMES/$1-$4-$3"
    frames=(--frames "$QB_BENCH_FRAMES/$1-$4-$3")
  fi
  local program=("$build/quillborne")
  if [[ -n "${QB_BENCH_STYLE:-}${QB_BENCH_MARKS:-}" ]]; then
    program=("$build/qb_first_text_page" start ${QB_BENCH_STYLE:+"$QB_BENCH_STYLE"})
  fi
  [[ "$1" == bare ]] && program=("$build/qb_first_text_page" bare "$root/chapter.md")
  local extra=()
  if [[ "$1" == ghostwriter ]]; then
    # A fresh profile every run (the folders above are new), so there is no session to restore and
    # no recent file; the window at the same place and size as the program's. Its preview's engine
    # keeps its shader cache in the data folder: a warm run starts from the one the untimed start left.
    program=(ghostwriter -geometry 1280x820+0+0 "$root/chapter.md")
    [[ "$4" == warm && -d "$root/warm-data" ]] && cp -a "$root/warm-data/." "$run/data/"
    # The preview's Chromium refuses to start as root with its sandbox on.
    [[ "$(id -u)" == 0 ]] && extra=(QTWEBENGINE_DISABLE_SANDBOX=1)
  fi
  env "${extra[@]}" XDG_DATA_HOME="$run/data" XDG_CACHE_HOME="$2" XDG_CONFIG_HOME="$run/config" HOME="$run/home" \
    "$build/qb_screen_probe" "${frames[@]}" --settle "${QB_BENCH_SETTLE:-5000}" -- "${program[@]}" 2>"$run/stderr"
  if [[ "$1" == ghostwriter && "$4" == warm && "$3" == 0 ]]; then
    rm -rf "$root/warm-data"
    cp -a "$run/data" "$root/warm-data"
  fi
  [[ -n "${QB_BENCH_VERBOSE:-}" ]] && grep '^process' "$run/stderr" >&2
  if [[ -n "${QB_BENCH_MARKS:-}" ]]; then
    # The page's milestones in ms since exec (its clock starts at its own navigation).
    node -e '
      const text = require("fs").readFileSync(process.argv[1], "utf8");
      const exec = Number(/exec_epoch_ms=([\d.]+)/.exec(text)[1]);
      const line = text.split("\n").find((l) => l.startsWith("page "));
      if (!line) process.exit(0);
      const page = JSON.parse(line.slice(5));
      const at = (t) => Math.round(page.timeOrigin + t - exec);
      const marks = Object.entries(page.marks).map(([k, v]) => k + "=" + at(v));
      const res = page.resources.map((r) => r.name + " " + at(r.start) + "-" + at(r.end));
      console.error("  page: navigation=" + at(0) + " " + marks.join(" ") + "\n  resources: " + res.join(", "));
    ' "$run/stderr"
  fi
  # Mesa keeps one file per compiled shader program (and an index): in a cold run, what this start compiled.
  echo " shaders=$(find "$2/mesa_shader_cache" -type f ! -name index 2>/dev/null | wc -l)"
}

cases="chapter library bare"
command -v ghostwriter >/dev/null && cases="$cases ghostwriter"
declare -A drawn_median rss_median
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
for case in ${QB_BENCH_CASES:-$cases}; do
  for cache in cold warm; do
    lines=()
    if [[ "$cache" == warm ]]; then
      # One untimed start fills the caches (the engine's and Mesa's shader cache) that every warm run starts from.
      rm -rf "$root/warm"
      mkdir -p "$root/warm"
      start "$case" "$root/warm" 0 warm >/dev/null
    fi
    for ((i = 1; i <= runs; i++)); do
      rm -rf "$root/cache"
      if [[ "$cache" == warm ]]; then cp -a "$root/warm" "$root/cache"; else mkdir -p "$root/cache"; fi
      lines+=("$(start "$case" "$root/cache" "$i" "$cache" | tr -d '\n')")
    done
    all="$(printf '%s\n' "${lines[@]}")"
    printf '%-8s %-5s map %s ms | drawn %s ms | tree rss %s MiB, pss %s MiB | shaders in cache %s\n' "$case" "$cache" \
      "$(stat map_ms <<<"$all")" "$(stat first_ms <<<"$all")" "$(stat rss_mib <<<"$all")" "$(stat pss_mib <<<"$all")" \
      "$(stat shaders <<<"$all")"
    drawn_median[$case-$cache]="$(stat first_ms <<<"$all" | cut -d' ' -f1)"
    rss_median[$case-$cache]="$(stat rss_mib <<<"$all" | cut -d' ' -f1)"
  done
done
# The program against ghostwriter, median against median (below 1: the program is faster or smaller).
for case in chapter library; do
  for cache in cold warm; do
    [[ -n "${drawn_median[$case-$cache]:-}" && -n "${drawn_median[ghostwriter-$cache]:-}" ]] || continue
    awk -v c="$case" -v k="$cache" -v a="${drawn_median[$case-$cache]}" -v b="${drawn_median[ghostwriter-$cache]}" \
      -v r="${rss_median[$case-$cache]}" -v g="${rss_median[ghostwriter-$cache]}" \
      'BEGIN { printf "%-8s %-5s against ghostwriter: drawn %.2fx, tree rss %.2fx\n", c, k, a / b, r / g }'
  done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
