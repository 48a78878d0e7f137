// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { libraryStore } from '../store';
import { EmptyTrashButton } from '../frame/EmptyTrashButton';
import { TemplatePicker } from './TemplatePicker';

afterEach(cleanup);

// Elements are found by their role attribute or text rather than by role queries: those work out
// the role, computed name and visibility of every one of the picker's many elements from their
// computed style, which took two small tests past twenty seconds on a busy machine.
const templateButton = (name: string) =>
  screen.getByText(name, { selector: '.tpl strong' }).closest('button')!;

function openPicker(onClose = vi.fn()) {
  const opener = document.createElement('button');
  opener.textContent = 'New book';
  document.body.append(opener);
  opener.focus();
  const view = render(<TemplatePicker lang="en" onClose={onClose} />);
  const dialog = view.container.querySelector<HTMLElement>('[role="dialog"]')!;
  const buttons = Array.from(dialog.querySelectorAll('button'));
  return { opener, onClose, view, dialog, buttons };
}

describe('TemplatePicker focus', () => {
  it('moves the focus to the close button and gives it back on closing', () => {
    const { opener, view, buttons } = openPicker();
    expect(document.activeElement).toBe(buttons[0]);
    expect(buttons[0]?.getAttribute('aria-label')).toBe('Close');
    view.unmount();
    expect(document.activeElement).toBe(opener);
    opener.remove();
  });

  it.each([
    ['Tab on the last button', 'last', false, 'first'],
    ['Shift+Tab on the first button', 'first', true, 'last'],
  ])('%s wraps to the %s', (_name, from, shiftKey, to) => {
    const { buttons } = openPicker();
    const pick = (which: string) => (which === 'first' ? buttons[0] : buttons[buttons.length - 1]);
    pick(from)?.focus();
    const event = fireEvent.keyDown(pick(from)!, { key: 'Tab', shiftKey });
    expect(event).toBe(false); // default prevented: the browser does not move the focus itself
    expect(document.activeElement).toBe(pick(to));
  });

  it('lets Tab in the middle move normally', () => {
    const { buttons } = openPicker();
    buttons[1]?.focus();
    expect(fireEvent.keyDown(buttons[1]!, { key: 'Tab' })).toBe(true);
  });

  it('closes on Escape and on a press on the backdrop, not on a press inside', () => {
    const { onClose, dialog } = openPicker();
    const outer = vi.fn();
    document.body.addEventListener('keydown', outer);
    fireEvent.keyDown(dialog, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(outer).not.toHaveBeenCalled();
    fireEvent.mouseDown(dialog);
    expect(onClose).toHaveBeenCalledTimes(1);
    fireEvent.mouseDown(dialog.parentElement!);
    expect(onClose).toHaveBeenCalledTimes(2);
    document.body.removeEventListener('keydown', outer);
  });
});

describe('TemplatePicker choice', () => {
  beforeEach(() => libraryStore.setState({ books: [], activeBookId: null }));

  it('opens the article sample for the academic article template', () => {
    const { onClose } = openPicker();
    fireEvent.click(templateButton('Academic article'));
    const { books, activeBookId } = libraryStore.getState();
    expect(books).toHaveLength(1);
    expect(books[0]?.id).toBe(activeBookId);
    expect(books[0]?.title).toBe('Sessiz Okumanın Kısa Tarihi');
    expect(books[0]?.lang).toBe('tr');
    expect(onClose).toHaveBeenCalled();
  });

  it('makes a plain template book when no sample uses the template', () => {
    openPicker();
    fireEvent.click(templateButton('Novel — three acts'));
    const [book] = libraryStore.getState().books;
    expect(book?.template).toBe('roman-uc-perde');
    expect(book?.title).toBe('Untitled book');
  });
});

describe('EmptyTrashButton', () => {
  it('asks in place; only "yes" confirms, and either answer returns to the button', () => {
    const onConfirm = vi.fn();
    render(<EmptyTrashButton lang="en" onConfirm={onConfirm} />);
    fireEvent.click(screen.getByText(/Empty/i, { selector: 'button' }));
    fireEvent.click(screen.getByText('Cancel', { selector: 'button' }));
    expect(onConfirm).not.toHaveBeenCalled();
    fireEvent.click(screen.getByText(/Empty/i, { selector: 'button' }));
    fireEvent.click(screen.getByText('Yes, delete', { selector: 'button' }));
    expect(onConfirm).toHaveBeenCalledTimes(1);
    expect(screen.getByText(/Empty/i, { selector: 'button' })).toBeTruthy();
  });
});
