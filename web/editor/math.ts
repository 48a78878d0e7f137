// TeX typesetting, loaded on first use and shared with the exports. KaTeX runs
// with `trust` off, so a chapter's formula cannot add links, classes, styles or
// raw HTML to what it renders.

type Katex = typeof import('katex').default;

let katexLoad: Promise<Katex> | null = null;

// Started once; a failed load is remembered for the life of the page so every
// later call fails fast instead of retrying a broken chunk.
function loadKatex(): Promise<Katex> {
  katexLoad ??= Promise.all([import('katex'), import('katex/dist/katex.min.css')]).then(
    ([module]) => module.default,
  );
  return katexLoad;
}

/** Typeset TeX to an HTML string (MathML only when asked); null when the typesetter is unavailable. */
export async function renderMath(tex: string, display: boolean, mathmlOnly = false): Promise<string | null> {
  try {
    const katex = await loadKatex();
    return katex.renderToString(tex, {
      displayMode: display,
      throwOnError: false,
      output: mathmlOnly ? 'mathml' : 'htmlAndMathml',
      trust: false,
    });
  } catch {
    return null;
  }
}

/** A line holding only a display formula: group 1 is the TeX. */
export const displayMathLine = /^\s*\$\$(.+)\$\$\s*$/;

/**
 * An inline formula: an opening "$" not after a backslash or another "$" and
 * not before white space, the TeX (group 1), a closing "$" not after white
 * space and not before a digit (so "$5 and $10" is a price, not math). A fresh
 * global pattern per call, so no caller sees another's `lastIndex`.
 */
export function inlineMathPattern(): RegExp {
  return /(?<![\\$])\$(?!\s)([^$\n]+?)(?<!\s)\$(?!\d)/g;
}
