import { describe, expect, it } from 'vitest';
import { history, undo } from '@codemirror/commands';
import { BulletWidget, CheckboxWidget, previewDecorations, toggleTaskBox } from './livePreview';
import { drawn, viewForTest } from './viewForTest';

// Widgets read as "•", "[ ]" or "[x]" so a drawn line can be compared as text.
const widgetText = (widget: unknown) =>
  widget instanceof BulletWidget
    ? '•'
    : widget instanceof CheckboxWidget
      ? widget.checked
        ? '[x]'
        : '[ ]'
      : '?';

/** The second line as drawn, with the cursor on line 1 ("away") or on the line itself ("here"). */
function secondLine(text: string, cursor: 'away' | 'here') {
  const t = viewForTest(cursor === 'away' ? `|\n${text}` : `\n${text}|`);
  return drawn(t.view, previewDecorations(t.view), widgetText)[1];
}

describe('previewDecorations', () => {
  it.each([
    ['**bold** text', 'bold text', '**bold** text'],
    ['*it* and _em_', 'it and em', '*it* and _em_'],
    ['~~gone~~ `code`', 'gone code', '~~gone~~ `code`'],
    ['# Title', 'Title', '# Title'],
    ['#Title', '#Title', '#Title'],
    ['> quoted', 'quoted', '> quoted'],
    ['- item', '• item', '- item'],
    ['* item', '• item', '* item'],
    ['1. item', '1. item', '1. item'],
    ['- [ ] task', '[ ] task', '- [ ] task'],
    ['- [X] done', '[x] done', '- [x] done'],
    [
      'see [the site](https://example.com "Title") now',
      'see the site "Title" now',
      'see [the site](https://example.com "Title") now',
    ],
    ['https://example.com', '', 'https://example.com'],
    ['***', '', '***'],
    ["![a](x.png 'single')", "a 'single'", "![a](x.png 'single')"],
  ])('%j reads %j away from the cursor and %j on its line', (text, away, here) => {
    expect(secondLine(text, 'away').text).toBe(away);
    expect(secondLine(text, 'here').text).toBe(here.replace('[X]', '[x]'));
  });

  it.each([
    ['# One', 'cm-h1'],
    ['### Three', 'cm-h3'],
    ['> quote', 'cm-quote'],
    ['- [x] done', 'cm-done'],
    ['---', 'cm-hr'],
  ])('%j gets %s whether touched or not', (text, cls) => {
    expect(secondLine(text, 'away').classes).toContain(cls);
    expect(secondLine(text, 'here').classes).toContain(cls);
  });

  it('gives cm-quote to every line of a quote and cm-blank to empty lines away from the cursor', () => {
    const t = viewForTest('|x\n\n> a\nb\n\ny');
    const lines = drawn(t.view, previewDecorations(t.view));
    expect(lines.map((l) => l.classes.join(' '))).toEqual([
      '',
      'cm-blank',
      'cm-quote',
      'cm-quote',
      'cm-blank',
      '',
    ]);
    const onBlank = viewForTest('x\n|\ny');
    expect(drawn(onBlank.view, previewDecorations(onBlank.view))[1].classes).toEqual([]);
  });

  it('shows every line of a selection across three lines as source', () => {
    const t = viewForTest('**a**\n[[**b**\n**c**\n**d**]]\n**e**');
    const lines = drawn(t.view, previewDecorations(t.view)).map((l) => l.text);
    expect(lines).toEqual(['a', '**b**', '**c**', '**d**', 'e']);
  });
});

describe('task box press', () => {
  it.each([
    ['- [ ] task', '- [x] task'],
    ['- [x] done', '- [ ] done'],
    ['- [X] done', '- [ ] done'],
  ])('flips %j to %j and undo brings it back', (before, after) => {
    const t = viewForTest(`|${before}`, history());
    toggleTaskBox(t.view, before.indexOf('['));
    expect(t.view.state.doc.toString()).toBe(after);
    expect(undo(t.view)).toBe(true);
    expect(t.view.state.doc.toString()).toBe(before);
  });
});
