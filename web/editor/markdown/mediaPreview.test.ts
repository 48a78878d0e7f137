import { describe, expect, it } from 'vitest';
import { MediaWidget, mediaDecorations } from './mediaPreview';
import { viewForTest } from './viewForTest';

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
    [
      '![t](https://youtube.com/watch?a=1&v=dQw4w9WgXcQ)',
      'frame',
      'https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ',
      't',
    ],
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
    [
      '![$x$](https://e.com/p.png)',
      [{ kind: 'img', src: 'https://e.com/p.png', text: '![$x$](https://e.com/p.png)' }],
    ],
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
