#!/usr/bin/env bash
# Keystroke-to-next-frame latency of the editor in the desktop program under
# Xvfb, in a chapter of 30,000 words with the live preview on.
#
#   bench/desktop-typing/run.sh [keystrokes=300] [words=30000] [build dir]
#   bench/desktop-typing/run.sh --book [keystrokes=300] [build dir]
#     a book of 300 chapters (about 200,000 words) with the sidebar pinned and
#     the side panel open on its versions tab
#   bench/desktop-typing/run.sh --pair [keystrokes=300] [build dir]
#     the 30,000-word chapter, then a 10 MB one (1,350,000 words), one after
#     the other in one run
set -euo pipefail

if [[ "${1:-}" == "--pair" ]]; then
  shift
  for words in 30000 1350000; do
    "$0" "${1:-300}" "$words" "${2:-}"
  done
  exit
fi

book=0
if [[ "${1:-}" == "--book" ]]; then
  book=1
  shift
  set -- "${1:-300}" 0 "${2:-}"
fi

here="$(cd "$(dirname "$0")" && pwd)"
keystrokes="${1:-300}"
words="${2:-30000}"
build="${3:-}"
build="${build:-$here/../../build/release}"
probe="$build/qb_typing_probe"
[[ -x "$probe" ]] || { echo "build first: cmake --build $build --target qb_typing_probe" >&2; exit 1; }

# The probe's window under Xvfb. The shell draws each frame of the page through a window-sized
# pixmap, which Xvfb allocates and frees again for every frame; with glibc's default limits the
# server hands that memory back to the kernel in some runs and not in others, and in those runs
# every frame costs the server a window's worth of page faults: the same program then answered a
# key in one frame in some runs and in two in others. A writer's display server keeps its pixmaps
# elsewhere, so Xvfb keeps its freed memory here (the tunables are for Xvfb only, not the probe).
display_run() {
  GLIBC_TUNABLES=glibc.malloc.mmap_threshold=67108864:glibc.malloc.trim_threshold=268435456 \
    xvfb-run -a -s "-screen 0 1920x1080x24" env -u GLIBC_TUNABLES "$@"
}

root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/data" "$root/cache" "$root/config" "$root/home"

# The same chapter as the browser benchmark; its pictures are a small inline
# picture, since the editor loads pictures only from https, object URLs or
# inline data.
if [[ "$book" == 1 ]]; then
  node --input-type=module -e "
    import { writeFileSync } from 'node:fs';
    import { benchBook, openVersionsTab, storeBenchBook } from '$here/../web-typing/book.mjs';
    const big = benchBook();
    writeFileSync('$root/store.js', 'return await (' + storeBenchBook + ')(' + JSON.stringify(big.library) + ');');
    writeFileSync('$root/open.js', 'return await (' + openVersionsTab + ')();');
    console.error('book: ' + big.chapters + ' items, ' + big.words + ' words');
  "
  XDG_DATA_HOME="$root/data" XDG_CACHE_HOME="$root/cache" XDG_CONFIG_HOME="$root/config" HOME="$root/home" \
    display_run "$probe" --book "$root/store.js" "$root/open.js" "$keystrokes"
  exit
fi

node --input-type=module -e "
  import { writeFileSync } from 'node:fs';
  import { benchChapter } from '$here/../web-typing/chapter.mjs';
  const picture = 'iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP4z8DAwMDAxMDAwMDAAAANHQEDasKb6QAAAABJRU5ErkJggg==';
  const chapter = benchChapter('quillborne://localhost', $words);
  writeFileSync('$root/chapter.md', chapter.text.replaceAll('quillborne://localhost/pic.png', 'data:image/png;base64,' + picture));
  console.error('chapter: ' + chapter.words + ' words, ' + chapter.text.length + ' characters');
"

XDG_DATA_HOME="$root/data" XDG_CACHE_HOME="$root/cache" XDG_CONFIG_HOME="$root/config" HOME="$root/home" \
  display_run "$probe" "$root/chapter.md" "$keystrokes"
