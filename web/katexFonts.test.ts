import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { describe, expect, it } from 'vitest';
import { katexWoff2Only } from './vite.config';

describe('KaTeX fonts in the build', () => {
  it('keeps every woff2 source of the style sheet and no older format', () => {
    const file = createRequire(import.meta.url).resolve('katex/dist/katex.min.css');
    const css = readFileSync(file, 'utf8');
    const plugin = katexWoff2Only();
    const transform = plugin.transform as (code: string, id: string) => { code: string } | undefined;
    const out = transform.call({}, css, file)!.code;
    const woff2 = (text: string) => text.match(/url\([^)]*\.woff2\)/g) ?? [];
    expect(woff2(css).length).toBeGreaterThan(15);
    expect(woff2(out)).toEqual(woff2(css));
    expect(out).not.toMatch(/\.(woff|ttf)\)/);
    expect(transform.call({}, css, '/elsewhere/other.css')).toBeUndefined();
  });
});
