import { describe, expect, it } from 'vitest';
import { loadLanguagePack, uiLanguages } from '../i18n';
import type { Book } from '../store';
import { unsentBookLines, unsentBookTexts } from './unsentBookTexts';
import type { UnsentBook } from './unsentBooks';

const book = (id: string, title: string): Book => ({
  id,
  title,
  author: '',
  created: 0,
  items: [],
  activeId: '',
});

const BOOKS = [book('big', 'The Long Night'), book('blank', '  '), book('odd', 'A {reason} $& title')];

describe('the line naming a book that could not be sent', () => {
  it.each<[string, 'account' | 'drive', UnsentBook, string]>([
    [
      'timed out on its way to the account',
      'account',
      { bookId: 'big', reason: 'timed_out' },
      '“The Long Night” could not be sent to your account. The connection stopped before the book was through. It will be tried again.',
    ],
    [
      'refused by Drive',
      'drive',
      { bookId: 'big', reason: 'refused', status: 403 },
      '“The Long Night” could not be copied to Google Drive. It was refused (error 403). It will be tried again.',
    ],
    [
      'without a title, unreachable',
      'account',
      { bookId: 'blank', reason: 'unreachable' },
      '“Untitled book” could not be sent to your account. No connection could be made. It will be tried again.',
    ],
    [
      'whose title holds a placeholder, answered unreadably',
      'drive',
      { bookId: 'odd', reason: 'unreadable' },
      '“A {reason} $& title” could not be copied to Google Drive. The answer could not be read. It will be tried again.',
    ],
  ])('names a book %s', (_name, sync, entry, line) => {
    expect(unsentBookLines('en', sync, [entry], BOOKS)).toEqual([line]);
  });

  it('names no book the library no longer holds', () => {
    expect(unsentBookLines('en', 'account', [{ bookId: 'gone', reason: 'timed_out' }], BOOKS)).toEqual([]);
  });

  it.each(uiLanguages.map((language) => language.code))(
    'reads whole in %s: the book, the reason and a refusal’s status each in their place',
    async (code) => {
      await loadLanguagePack(code);
      const texts = unsentBookTexts[code];
      for (const sync of ['account', 'drive'] as const) {
        expect(texts[sync]).toContain('{book}');
        expect(texts[sync]).toContain('{reason}');
      }
      expect(texts.reasons.refused).toContain('{status}');
      const [line] = unsentBookLines(
        code,
        'drive',
        [{ bookId: 'big', reason: 'refused', status: 507 }],
        BOOKS,
      );
      expect(line).toContain('The Long Night');
      expect(line).toContain('507');
      expect(line).not.toMatch(/\{\w+\}/);
    },
  );
});
