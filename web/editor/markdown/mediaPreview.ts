// Pictures, videos, player frames and formulas drawn in place on lines the
// selection does not touch. Addresses, alternative texts and TeX come from the
// chapter, so every widget is built through DOM properties; the only markup
// ever inserted is KaTeX's own output.
import { syntaxTree } from '@codemirror/language';
import type { Range } from '@codemirror/state';
import { Decoration, type DecorationSet, type EditorView, WidgetType } from '@codemirror/view';
import { previewPlugin } from './livePreview';
import { classifyMedia, displayMathLine, inlineMathPattern, isLoadablePicture, renderMath } from './richText';
import { touchedLines } from './touchedLines';

export type MediaKind = 'img' | 'video' | 'frame' | 'math' | 'imath';

/**
 * What a video host's player page may do in its frame: run its scripts, reach
 * its own origin's storage and cookies (the players need both to play) and
 * offer the video to a second screen. Everything else stays shut: downloads,
 * which would land in the writer's download folder, moving the program's own
 * page, forms, pop-ups and dialogs. Full screen and picture-in-picture come
 * from the frame's `allow`, which no sandbox keyword governs.
 */
const PLAYER_SANDBOX = 'allow-scripts allow-same-origin allow-presentation';

export class MediaWidget extends WidgetType {
  constructor(
    readonly kind: MediaKind,
    readonly src: string,
    readonly alt = '',
  ) {
    super();
  }

  // Equal widgets keep their element, so a picture or a playing video is not
  // reloaded each time the decorations are recomputed while typing.
  override eq(other: MediaWidget): boolean {
    return other.kind === this.kind && other.src === this.src && other.alt === this.alt;
  }

  override toDOM(): HTMLElement {
    const box = document.createElement(this.kind === 'imath' ? 'span' : 'div');
    box.className = `cm-media cm-media-${this.kind}`;
    switch (this.kind) {
      case 'img': {
        const img = document.createElement('img');
        img.src = this.src;
        img.alt = this.alt;
        img.loading = 'lazy';
        box.append(img);
        break;
      }
      case 'video': {
        const video = document.createElement('video');
        video.src = this.src;
        video.controls = true;
        video.preload = 'metadata';
        box.append(video);
        break;
      }
      case 'frame': {
        const frame = document.createElement('iframe');
        frame.src = this.src;
        frame.title = this.alt || 'video';
        frame.setAttribute('sandbox', PLAYER_SANDBOX);
        frame.setAttribute('allow', 'fullscreen; picture-in-picture');
        frame.referrerPolicy = 'strict-origin-when-cross-origin';
        box.append(frame);
        break;
      }
      case 'math':
      case 'imath': {
        // The source stays visible until (and unless) the typesetter answers.
        box.textContent = this.src;
        void renderMath(this.src, this.kind === 'math').then((html) => {
          if (html !== null) box.innerHTML = html;
        });
        break;
      }
    }
    return box;
  }

  // A press on a widget moves the cursor there, which shows the source again.
  override ignoreEvent(): boolean {
    return false;
  }
}

const mediaImage = /^!\[([^\]]*)\]\(\s*<?([^)\s>]+)>?(?:\s+"[^"]*")?\s*\)$/;
const codeIndent = /^ {4}/;

function imageWidget(text: string): MediaWidget | null {
  const m = mediaImage.exec(text);
  if (!m) return null;
  const [, alt, address] = m;
  const embed = classifyMedia(address);
  if (embed) return new MediaWidget(embed.kind, embed.src, alt);
  return isLoadablePicture(address) ? new MediaWidget('img', address, alt) : null;
}

export function mediaDecorations(view: EditorView): DecorationSet {
  const { state } = view;
  const doc = state.doc;
  const touched = touchedLines(state);
  const widgets: Range<Decoration>[] = [];
  for (const { from, to } of view.visibleRanges) {
    // Replaced image spans on this range, so formulas never overlap a picture.
    const images: { from: number; to: number }[] = [];
    syntaxTree(state).iterate({
      from,
      to,
      enter(node) {
        if (node.name !== 'Image') return;
        const text = state.sliceDoc(node.from, node.to);
        // A view plugin may not replace a line break, so an image written over
        // two lines stays text.
        if (!touched.has(doc.lineAt(node.from).number) && !text.includes('\n')) {
          const widget = imageWidget(text);
          if (widget) {
            widgets.push(Decoration.replace({ widget }).range(node.from, node.to));
            images.push({ from: node.from, to: node.to });
          }
        }
        return false;
      },
    });
    const overlapsImage = (a: number, b: number) => images.some((image) => a < image.to && b > image.from);

    for (let pos = from; pos <= to;) {
      const line = doc.lineAt(pos);
      pos = line.to + 1;
      if (touched.has(line.number) || !line.text.includes('$')) continue;
      const display = displayMathLine.exec(line.text);
      if (display) {
        if (line.length > 0 && !overlapsImage(line.from, line.to)) {
          widgets.push(
            Decoration.replace({ widget: new MediaWidget('math', display[1].trim()) }).range(
              line.from,
              line.to,
            ),
          );
        }
        continue;
      }
      if (codeIndent.test(line.text)) continue;
      for (const m of line.text.matchAll(inlineMathPattern())) {
        const start = line.from + m.index;
        const end = start + m[0].length;
        if (!overlapsImage(start, end)) {
          widgets.push(Decoration.replace({ widget: new MediaWidget('imath', m[1]) }).range(start, end));
        }
      }
    }
  }
  return Decoration.set(widgets, true);
}

export const mediaPreview = previewPlugin(mediaDecorations);
