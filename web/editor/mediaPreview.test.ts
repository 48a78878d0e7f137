import { describe, expect, it } from 'vitest';
import { inlineMathPattern } from './math';
import { classifyMedia, isLoadablePicture } from './media';
import { MediaWidget, mediaDecorations } from './mediaPreview';
import { viewForTest } from './viewForTest';

const yt = (id: string) => ({ kind: 'frame', src: `https://www.youtube-nocookie.com/embed/${id}` });

describe('classifyMedia', () => {
  it.each([
    ['https://example.com/clip.mp4', { kind: 'video', src: 'https://example.com/clip.mp4' }],
    ['HTTP://EXAMPLE.COM/CLIP.WEBM', { kind: 'video', src: 'HTTP://EXAMPLE.COM/CLIP.WEBM' }],
    ['https://example.com/clip.mp4?t=3', { kind: 'video', src: 'https://example.com/clip.mp4?t=3' }],
    ['https://example.com/a.ogv#start', { kind: 'video', src: 'https://example.com/a.ogv#start' }],
    ['blob:http://127.0.0.1/x.m4v', { kind: 'video', src: 'blob:http://127.0.0.1/x.m4v' }],
    ['https://example.com/clip.mp4x', null],
    ['ftp://example.com/clip.mp4', null],
    ['clip.mov', null],
    ['https://www.youtube.com/watch?v=dQw4w9WgXcQ', yt('dQw4w9WgXcQ')],
    ['https://youtube.com/watch?feature=share&v=dQw4w9WgXcQ&t=1', yt('dQw4w9WgXcQ')],
    ['http://m.youtube.com/shorts/abcdefghijk', yt('abcdefghijk')],
    ['https://www.YouTube.com/embed/A_b-C_d-E_f', yt('A_b-C_d-E_f')],
    ['https://youtu.be/dQw4w9WgXcQextra', yt('dQw4w9WgXcQ')],
    ['https://youtu.be/short12345', null],
    ['https://www.youtube.com/watch?list=x', null],
    ['https://www.youtube.com/watch?xv=dQw4w9WgXcQ', null],
    ['https://evil.example/youtube.com/watch?v=dQw4w9WgXcQ', null],
    ['https://vimeo.com/76979871', { kind: 'frame', src: 'https://player.vimeo.com/video/76979871' }],
    ['http://www.Vimeo.com/42', { kind: 'frame', src: 'https://player.vimeo.com/video/42' }],
    ['https://vimeo.com/channels/x', null],
    ['https://example.com/picture.png', null],
  ])('%s', (url, expected) => {
    expect(classifyMedia(url)).toEqual(expected);
  });
});

describe('inline math pattern', () => {
  it.each([
    ['the value $x$ grows', ['x']],
    ['costs $5 and $10', []],
    ['\\$x$', []],
    ['$$x$$', []],
    ['$a$ and $b + c$', ['a', 'b + c']],
    ['$ x$ and $x $', []],
    ['$x$5', []],
  ])('%j typesets %j', (line, formulas) => {
    expect([...line.matchAll(inlineMathPattern())].map((m) => m[1])).toEqual(formulas);
  });
});

/** The widgets drawn on the last line of `text` while the cursor stands on an empty first line. */
function widgetsOf(text: string, cursorOnText = false) {
  const t = viewForTest(cursorOnText ? `\n${text}|` : `|\n${text}`);
  const found: { kind: string; src: string; alt: string; text: string }[] = [];
  mediaDecorations(t.view).between(0, t.view.state.doc.length, (from, to, deco) => {
    const w = deco.spec.widget as MediaWidget;
    found.push({ kind: w.kind, src: w.src, alt: w.alt, text: t.view.state.sliceDoc(from, to) });
  });
  return found;
}

describe('mediaDecorations', () => {
  it.each([
    ['![a cat](https://example.com/cat.png)', 'img', 'https://example.com/cat.png', 'a cat'],
    ['![](<https://example.com/c.png> "title")', 'img', 'https://example.com/c.png', ''],
    ['![clip](https://example.com/v.mp4?x=1)', 'video', 'https://example.com/v.mp4?x=1', 'clip'],
    ['![](https://example.com/v.mp4x)', 'img', 'https://example.com/v.mp4x', ''],
    ['![t](https://youtube.com/watch?a=1&v=dQw4w9WgXcQ)', 'frame', 'https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ', 't'],
    ['![](https://youtu.be/short12345)', 'img', 'https://youtu.be/short12345', ''],
    ['![](data:image/png;base64,AAAA)', 'img', 'data:image/png;base64,AAAA', ''],
  ])('%s draws %s', (text, kind, src, alt) => {
    expect(widgetsOf(text)).toEqual([{ kind, src, alt, text }]);
  });

  it.each([
    ['an address that is not the web or local picture data', '![x](javascript:alert(1))'],
    ['a relative address', '![x](pics/cat.png)'],
    ['a title in single quotes', "![a](https://e.com/x.png 'single')"],
  ])('draws nothing for %s', (_, text) => {
    expect(widgetsOf(text)).toEqual([]);
  });

  it('leaves a picture written over two lines as text', () => {
    expect(widgetsOf('![a\ncat](https://example.com/cat.png)')).toEqual([]);
  });

  it.each([
    ['$$E=mc^2$$', [{ kind: 'math', src: 'E=mc^2', text: '$$E=mc^2$$' }]],
    ['  $$ a+b $$  ', [{ kind: 'math', src: 'a+b', text: '  $$ a+b $$  ' }]],
    ['$$\nE=mc^2\n$$', []],
    ['the value $x$ grows', [{ kind: 'imath', src: 'x', text: '$x$' }]],
    ['costs $5 and $10', []],
    ['\\$x$', []],
    ['    $x$ in code', []],
    ['![$x$](https://e.com/p.png)', [{ kind: 'img', src: 'https://e.com/p.png', text: '![$x$](https://e.com/p.png)' }]],
  ])('%j draws %j', (text, expected) => {
    expect(widgetsOf(text).map(({ alt: _, ...rest }) => rest)).toEqual(expected);
  });

  it('draws nothing on the lines the selection touches', () => {
    expect(widgetsOf('$x$ ![](https://e.com/p.png)', true)).toEqual([]);
  });

  it('keeps equal widgets equal so drawn media are not reloaded', () => {
    expect(new MediaWidget('img', 'a', 'b').eq(new MediaWidget('img', 'a', 'b'))).toBe(true);
    expect(new MediaWidget('img', 'a', 'b').eq(new MediaWidget('img', 'a', 'c'))).toBe(false);
    expect(new MediaWidget('math', 'a').eq(new MediaWidget('imath', 'a'))).toBe(false);
  });
});

describe('isLoadablePicture', () => {
  it.each([
    ['https://e.com/a.png', true],
    ['http://e.com/a.png', true],
    ['blob:http://127.0.0.1/1', true],
    ['data:image/webp;base64,AA', true],
    ['data:text/html,<b>x</b>', false],
    ['javascript:alert(1)', false],
    ['file:///etc/passwd', false],
    ['//e.com/a.png', false],
  ])('%s: %s', (src, loadable) => {
    expect(isLoadablePicture(src)).toBe(loadable);
  });
});
