// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { libraryStore, type Book, type BookItem } from '../store';
import { GoalTab } from './GoalTab';

afterEach(cleanup);

const chapter: BookItem = { id: 'c', kind: 'chapter', title: '', body: 'a b', updated: 0, versions: [] };
const book: Book = { id: 'b', title: '', author: '', created: 0, activeId: 'c', items: [chapter] };

describe('GoalTab', () => {
  // Assistive technology reads the bar as progress towards the goal, not as an empty box.
  it.each([
    [120, 500, '24', '120 / 500'],
    [750, 500, '100', '750 / 500'],
    [3, 0, '100', '3 / 0'],
  ])('with %i words and a goal of %i the bar is a progress bar at %s', (words, goal, now, text) => {
    act(() =>
      libraryStore.setState((state) => ({
        daily: { ...state.daily, words },
        settings: { ...state.settings, dailyGoal: goal },
      })),
    );
    render(<GoalTab item={chapter} book={book} lang="en" />);
    const bar = screen.getByRole('progressbar', { name: 'Words today' });
    expect([
      bar.getAttribute('aria-valuemin'),
      bar.getAttribute('aria-valuemax'),
      bar.getAttribute('aria-valuenow'),
      bar.getAttribute('aria-valuetext'),
    ]).toEqual(['0', '100', now, text]);
    expect((bar.firstElementChild as HTMLElement).style.width).toBe(`${now}%`);
  });
});
