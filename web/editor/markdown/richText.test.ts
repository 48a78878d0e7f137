import { describe, expect, it } from 'vitest';
import { classifyMedia, inlineMathPattern, isLoadablePicture, renderMath } from './richText';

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

describe('renderMath', () => {
  it('typesets HTML with MathML for the editor and MathML alone for the exports', async () => {
    const both = await renderMath('x^2', false);
    expect(both).toContain('katex-html');
    expect(both).toContain('<math');
    const display = await renderMath('x^2', true);
    expect(display).toContain('katex-display');
    const mathml = await renderMath('x^2', false, true);
    expect(mathml).toContain('<math');
    expect(mathml).not.toContain('katex-html');
  });

  it.each([
    ['\\href{javascript:alert(1)}{x}'],
    ['\\url{javascript:alert(1)}'],
    ['\\htmlClass{x}{y}'],
    ['\\htmlStyle{color:red}{y}'],
    ['\\includegraphics{https://e.com/x.png}'],
  ])('keeps %s from adding links, pictures, classes or styles', async (tex) => {
    const html = (await renderMath(tex, false)) ?? '';
    expect(html).not.toMatch(/<a\b|<img\b|href=|class="enclosing x"|style="color:red"/);
  });

  it('shows a faulty formula in its error style instead of failing', async () => {
    expect(await renderMath('\\frac{', false)).toContain('katex-error');
  });
});
