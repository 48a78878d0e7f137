// The alignment that the merges and the editor's following of outside text share: which entries of
// one sequence (lines of a chapter, or its characters) are kept in another, by Myers' shortest edit
// script.

/**
 * Beyond this many differing entries the two sequences share too little to be worth aligning: the
 * whole differing middle then counts as changed, which can only make a conflict more likely, never
 * drop an entry. Bounds the aligner's memory, which grows with the square of the differences.
 */
const MAX_EDITS = 2000;

/**
 * For each entry of `a` (a line, or a character), the index of the entry of `b` it is kept as in a
 * shortest edit script, or -1 when it was deleted. Matched indices rise with the index.
 */
export function matchSequences<T>(a: ArrayLike<T>, b: ArrayLike<T>): Int32Array {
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
