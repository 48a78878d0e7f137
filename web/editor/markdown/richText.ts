// Rich content shared by the editor's widgets and the exports: which links are
// videos, and TeX typesetting loaded on first use. The two embedding hosts are
// a build setting because the content security policy's frame-src names the
// same two hosts. KaTeX runs with `trust` off, so a chapter's formula cannot
// add links, classes, styles or raw HTML to what it renders.

export interface MediaEmbed {
  /** "video": a file for a video element; "frame": a player page for a frame. */
  kind: 'video' | 'frame';
  src: string;
}

const youtubeHost = 'youtube.com';
const youtubeShortHost = 'youtu.be';
const vimeoHost = 'vimeo.com';
const embedHost = import.meta.env.VITE_VIDEO_EMBED_HOST;
const playerHost = import.meta.env.VITE_VIDEO_PLAYER_HOST;

const escapeHost = (host: string) => host.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

const videoScheme = /^(https?:|blob:|data:video\/)/i;
const videoExtension = /\.(mp4|webm|mov|m4v|ogv)(\?|#|$)/i;
const youtubeLink = new RegExp(
  `^https?://(?:www\\.|m\\.)?(?:${escapeHost(youtubeHost)}/(?:watch\\?(?:[^#]*?&)?v=|embed/|shorts/)|${escapeHost(youtubeShortHost)}/)([A-Za-z0-9_-]{11})`,
  'i',
);
const vimeoLink = new RegExp(`^https?://(?:www\\.)?${escapeHost(vimeoHost)}/(\\d+)`, 'i');

export function classifyMedia(url: string): MediaEmbed | null {
  if (videoScheme.test(url) && videoExtension.test(url)) return { kind: 'video', src: url };
  const youtube = youtubeLink.exec(url);
  if (youtube) return { kind: 'frame', src: `https://${embedHost}/embed/${youtube[1]}` };
  const vimeo = vimeoLink.exec(url);
  if (vimeo) return { kind: 'frame', src: `https://${playerHost}/video/${vimeo[1]}` };
  return null;
}

// Chapter text is outside input: a picture is loaded only from the web, from
// an object URL or from inline picture data. Anything else (javascript:, file:,
// relative paths, other schemes) stays as text.
const loadablePicture = /^(https?:\/\/|blob:|data:image\/)/i;

/** Whether a picture address from a chapter may be loaded. */
export function isLoadablePicture(src: string): boolean {
  return loadablePicture.test(src);
}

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
