// Three-way merge of two texts by lines against the text both started from, as version-control
// tools merge files: a run of lines that only one side changed takes that side's lines, and only a
// run that both sides changed differently is a conflict. Two pages of one library that edit the
// same chapter thus keep both pages' words wherever they touched different lines.

export interface LineMerge {
  /** The merged text; where both sides changed the same lines, `theirs` holds them. */
  text: string;
  /** Whether some lines were changed differently on both sides. */
  conflict: boolean;
}

/**
 * Beyond this many differing lines the two texts share too little to be worth aligning: the whole
 * differing middle then counts as changed, which can only make a conflict more likely, never drop
 * a line. Bounds the aligner's memory, which grows with the square of the differences.
 */
const MAX_EDITS = 2000;

/**
 * For each line of `a`, the index of the line of `b` it is kept as in a shortest edit script, or
 * -1 when it was deleted. Matched indices rise with the line index.
 */
export function matchLines(a: readonly string[], b: readonly string[]): Int32Array {
  const match = new Int32Array(a.length).fill(-1);
  // Equal heads and tails are matched as they stand; the aligner sees only the middle.
  let head = 0;
  while (head < a.length && head < b.length && a[head] === b[head]) {
    match[head] = head;
    head += 1;
  }
  let tail = 0;
  while (
    tail < a.length - head &&
    tail < b.length - head &&
    a[a.length - 1 - tail] === b[b.length - 1 - tail]
  ) {
    match[a.length - 1 - tail] = b.length - 1 - tail;
    tail += 1;
  }
  const n = a.length - head - tail;
  const m = b.length - head - tail;
  if (n === 0 || m === 0) return match;

  // Myers' greedy shortest-edit search over the middle, keeping each round's frontier so that the
  // path can be walked back. Round d has diagonals -d..d, stored at offset d.
  const trace: Int32Array[] = [];
  let frontier = new Int32Array(3).fill(0);
  let reached = -1;
  for (let d = 0; d <= Math.min(n + m, MAX_EDITS); d += 1) {
    const next = new Int32Array(2 * d + 3);
    for (let k = -d; k <= d; k += 2) {
      const down = k === -d || (k !== d && at(frontier, d - 1, k - 1) < at(frontier, d - 1, k + 1));
      let x = down ? at(frontier, d - 1, k + 1) : at(frontier, d - 1, k - 1) + 1;
      let y = x - k;
      while (x < n && y < m && a[head + x] === b[head + y]) {
        x += 1;
        y += 1;
      }
      next[k + d + 1] = x;
      if (x >= n && y >= m) {
        reached = d;
        break;
      }
    }
    trace.push(next);
    frontier = next;
    if (reached >= 0) break;
  }
  if (reached < 0) return match;

  let x = n;
  let y = m;
  for (let d = reached; d > 0; d -= 1) {
    const prev = trace[d - 1];
    const k = x - y;
    const down = k === -d || (k !== d && at(prev, d - 1, k - 1) < at(prev, d - 1, k + 1));
    const prevK = down ? k + 1 : k - 1;
    const prevX = at(prev, d - 1, prevK);
    const prevY = prevX - prevK;
    // The diagonal run after the edit: those lines are kept.
    while (x > (down ? prevX : prevX + 1) && y > (down ? prevY + 1 : prevY)) {
      x -= 1;
      y -= 1;
      match[head + x] = head + y;
    }
    x = prevX;
    y = prevY;
  }
  while (x > 0 && y > 0) {
    x -= 1;
    y -= 1;
    match[head + x] = head + y;
  }
  return match;
}

/** The frontier of round d at diagonal k; outside the round's diagonals it has not moved. */
function at(frontier: Int32Array, d: number, k: number): number {
  const index = k + d + 1;
  return index >= 0 && index < frontier.length ? frontier[index] : 0;
}

const sameLines = (a: readonly string[], b: readonly string[]) =>
  a.length === b.length && a.every((line, index) => line === b[index]);

/** Merges what `mine` and `theirs` each changed in `base`. */
export function mergeLines(base: string, mine: string, theirs: string): LineMerge {
  if (mine === theirs || theirs === base) return { text: mine, conflict: false };
  if (mine === base) return { text: theirs, conflict: false };
  const o = base.split('\n');
  const a = mine.split('\n');
  const b = theirs.split('\n');
  const inMine = matchLines(o, a);
  const inTheirs = matchLines(o, b);
  const out: string[] = [];
  let conflict = false;
  let i = 0;
  let ia = 0;
  let ib = 0;
  while (i <= o.length) {
    // The next base line that both sides kept ends the run of lines that either side changed.
    let k = i;
    while (k < o.length && (inMine[k] < 0 || inTheirs[k] < 0)) k += 1;
    const endA = k < o.length ? inMine[k] : a.length;
    const endB = k < o.length ? inTheirs[k] : b.length;
    const was = o.slice(i, k);
    const own = a.slice(ia, endA);
    const other = b.slice(ib, endB);
    if (sameLines(own, was)) out.push(...other);
    else if (sameLines(other, was) || sameLines(own, other)) out.push(...own);
    else {
      out.push(...other);
      conflict = true;
    }
    if (k < o.length) out.push(o[k]);
    i = k + 1;
    ia = endA + 1;
    ib = endB + 1;
  }
  return { text: out.join('\n'), conflict };
}
