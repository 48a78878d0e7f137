import { describe, expect, it } from 'vitest';
import { toggleBlockComment, toggleComment } from '@codemirror/commands';
import { syntaxTree } from '@codemirror/language';
import { EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { lineDirection } from './lineDirection';
import { contentAttributes } from './markdownSetup';
import { viewForTest } from './viewForTest';

describe('the Markdown language', () => {
  it('parses the GFM extensions into the nodes the preview reads', () => {
    const t = viewForTest('- [x] done ~~gone~~ https://example.com\n\n| a |\n| - |\n| b |');
    const names = new Set<string>();
    syntaxTree(t.view.state).iterate({ enter: (node) => void names.add(node.name) });
    expect([...names]).toEqual(expect.arrayContaining(['TaskMarker', 'StrikethroughMark', 'URL', 'Table']));
  });

  // The comment keys take their tokens from the language: guides are HTML comments.
  it.each([
    ['Mod-/ on the lines of the selection', toggleComment, 'one|\ntwo', '<!-- one -->\ntwo'],
    ['Alt-A on the selection itself', toggleBlockComment, 'a [[b]] c', 'a <!-- b --> c'],
  ])('%s wraps them in "<!--" and "-->"', (_, command, before, after) => {
    const t = viewForTest(before);
    expect(command(t.view)).toBe(true);
    expect(t.view.state.doc.toString()).toBe(after);
  });
});

describe('contentAttributes', () => {
  const attributesOf = (code: string) => {
    const state = EditorState.create({ extensions: contentAttributes(code) });
    return {
      ...Object.assign({}, ...state.facet(EditorView.contentAttributes)),
      perLine: state.facet(EditorView.perLineTextDirection),
    };
  };

  it.each([
    ['tr', 'tr', 'ltr'],
    ['en', 'en', 'ltr'],
    ['ar', 'ar', 'rtl'],
    ['ota', 'ota-Arab', 'rtl'],
    ['ku', 'ku-Latn', 'ltr'],
  ])('%s gives lang %s and dir %s', (code, lang, dir) => {
    expect(attributesOf(code)).toEqual({
      spellcheck: 'true',
      lang,
      dir,
      autocapitalize: 'sentences',
      perLine: true,
    });
  });
});

describe('lineDirection', () => {
  it.each([
    ['Kapı açık.', 'ltr'],
    ['الباب مفتوح.', 'rtl'],
    ['# Kapı', 'ltr'],
    ['## الفصل', 'rtl'],
    ['- «Hello» world', 'ltr'],
    ['> 12. بيت', 'rtl'],
    ['“שלום” and more', 'rtl'],
    ['1984, 2024.', null],
    ['', null],
  ])('%j runs %s', (text, dir) => {
    expect(lineDirection(text)).toBe(dir);
  });
});
