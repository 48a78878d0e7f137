// Which links in a chapter are videos, shared by the editor's widgets and the
// exports. The two embedding hosts are a build setting because the content
// security policy's frame-src names the same two hosts.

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
