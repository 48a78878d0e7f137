// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import * as lucide from 'lucide-react';
import { FormatToolbar } from './FormatToolbar';
import { toolbarButtons } from './toolbarButtons';

// Icons by their lucide names, so the table reads like the list of entries.
const icons: Record<string, unknown> = {
  'letter-b': lucide.LetterB,
  italic: lucide.Italic,
  strikethrough: lucide.Strikethrough,
  code: lucide.Code,
  'heading-1': lucide.Heading1,
  'heading-2': lucide.Heading2,
  'heading-3': lucide.Heading3,
  list: lucide.List,
  'list-ordered': lucide.ListOrdered,
  'square-check-big': lucide.SquareCheckBig,
  quote: lucide.Quote,
  'link-2': lucide.Link2,
  minus: lucide.Minus,
  'image-plus': lucide.ImagePlus,
  clapperboard: lucide.Clapperboard,
  sigma: lucide.Sigma,
};
const nameOf = (icon: unknown) => Object.entries(icons).find(([, c]) => c === icon)?.[0];

afterEach(cleanup);

// Elements are found by their aria attributes rather than by role queries: a role query works out
// the role, computed name and visibility of every element from its computed style, which made one
// small test take seconds on a busy machine. The label is what assistive technology reads out.
const button = (label: string) => screen.getByLabelText(label, { selector: 'button' });

describe('toolbarButtons', () => {
  it('holds the sixteen commands in five groups, with the shortcut only on bold and italic', () => {
    const layout = toolbarButtons.map((entry) =>
      entry === 'sep'
        ? '|'
        : `${entry.cmd}:${entry.label}:${nameOf(entry.icon)}${entry.hint ? ` ${entry.hint}` : ''}`,
    );
    expect(layout).toEqual([
      'bold:bold:letter-b ⌘B',
      'italic:italic:italic ⌘I',
      'strike:strike:strikethrough',
      'code:code:code',
      '|',
      'h1:h1:heading-1',
      'h2:h2:heading-2',
      'h3:h3:heading-3',
      '|',
      'bullet:list:list',
      'numbered:numbered:list-ordered',
      'check:checklist:square-check-big',
      '|',
      'quote:quote:quote',
      'link:link:link-2',
      'hr:hr:minus',
      '|',
      'image:insertImage:image-plus',
      'video:insertVideo:clapperboard',
      'math:insertMath:sigma',
    ]);
  });
});

describe('FormatToolbar', () => {
  const renderToolbar = (dictating: boolean) => {
    const onCmd = vi.fn();
    const onDictate = vi.fn();
    const { container } = render(
      <FormatToolbar
        lang="en"
        onCmd={onCmd}
        dictating={dictating}
        onDictate={onDictate}
        right={<button type="button">extra</button>}
      />,
    );
    return { onCmd, onDictate, container };
  };

  it('runs a command on click and keeps the editor selection on the press', () => {
    const { onCmd, container } = renderToolbar(false);
    const bold = button('Bold');
    expect(bold.title).toBe('Bold (⌘B)');
    expect(button('Divider').title).toBe('Divider');
    expect(fireEvent.mouseDown(bold)).toBe(false);
    fireEvent.click(bold);
    expect(onCmd).toHaveBeenCalledWith('bold');
    // Entries, then a separator, the dictation button, a separator and the caller's elements.
    const toolbar = container.querySelector('[role="toolbar"]')!;
    expect([...toolbar.children].slice(-4).map((el) => el.className || el.textContent)).toEqual([
      'sep',
      'icon',
      'sep',
      'extra',
    ]);
  });

  it.each([
    [false, 'icon', 'false', 'Dictate — speak, and your words appear at the cursor', 'lucide-mic'],
    [true, 'icon on rec', 'true', 'Stop dictation', 'lucide-mic-off'],
  ])('shows the dictation button while dictating=%s', (dictating, cls, pressed, title, icon) => {
    const { onDictate } = renderToolbar(dictating);
    const dictate = button('Dictate');
    expect(dictate.className).toBe(cls);
    expect(dictate.getAttribute('aria-pressed')).toBe(pressed);
    expect(dictate.title).toBe(title);
    expect(dictate.querySelector('svg')?.classList.contains(icon)).toBe(true);
    expect(fireEvent.mouseDown(dictate)).toBe(false);
    fireEvent.click(dictate);
    expect(onDictate).toHaveBeenCalledOnce();
  });
});
