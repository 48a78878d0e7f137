import { strFromU8, strToU8, unzipSync } from 'fflate';
import { describe, expect, it } from 'vitest';
import { zipInSlices } from './zipInSlices';

describe('zipInSlices', () => {
  it('gives one archive of the entries in order, pausing after each', async () => {
    let pauses = 0;
    const long = 'text '.repeat(10_000);
    const archive = await zipInSlices(
      [
        ['mimetype', strToU8('application/epub+zip'), { level: 0 }],
        ['a/one.txt', strToU8(long)],
        ['b/two.txt', strToU8('two')],
        ['c/ümlaut.txt', new Uint8Array(0)],
      ],
      async () => {
        pauses += 1;
      },
    );
    const files = unzipSync(archive);
    expect(Object.keys(files)).toEqual(['mimetype', 'a/one.txt', 'b/two.txt', 'c/ümlaut.txt']);
    expect(strFromU8(files['a/one.txt'])).toBe(long);
    expect(strFromU8(files['b/two.txt'])).toBe('two');
    expect(files['c/ümlaut.txt']).toHaveLength(0);
    expect(pauses).toBe(4);
    // The first entry is stored, the long one deflated.
    expect(new DataView(archive.buffer).getUint16(8, true)).toBe(0);
    expect(archive.length).toBeLessThan(long.length / 10);
  });

  it('gives an empty archive for no entries', async () => {
    const archive = await zipInSlices([], async () => {});
    expect(archive).toHaveLength(22);
    expect(unzipSync(archive)).toEqual({});
  });
});
