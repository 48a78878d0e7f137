import { describe, expect, it } from 'vitest';
import { CONFLICT_TITLE, NOTE_TITLE, PLAN_TITLE, type Book, type BookItem } from '../../store';
import { buildSections, exportLanguage, selectForExport, type ExportSection } from './sections';

let ids = 0;
const item = (kind: 'part' | 'chapter', body: string, extra: Partial<BookItem> = {}): BookItem => ({
  id: `i${++ids}`,
  kind,
  title: '',
  body,
  updated: 0,
  versions: [],
  ...extra,
});
const chapter = (body: string, extra: Partial<BookItem> = {}) => item('chapter', body, extra);
const scene = (body: string, extra: Partial<BookItem> = {}) => item('chapter', body, { level: 2, ...extra });
const part = (title: string) => item('part', '', { title });
const note = (body: string, extra: Partial<BookItem> = {}) => chapter(body, { title: NOTE_TITLE, ...extra });
const book = (items: BookItem[], extra: Partial<Book> = {}): Book => ({
  id: 'b',
  title: 'T',
  author: 'A',
  created: 0,
  items,
  activeId: '',
  ...extra,
});
const chap = (title: string, md: string): ExportSection => ({ part: false, title, md });

describe('buildSections', () => {
  it.each<[string, BookItem[], ExportSection[]]>([
    [
      'a chapter with text, then two scenes: a break before each scene',
      [chapter('# One\n\nText.\n'), scene('A'), scene('B\n')],
      [chap('One', '# One\n\nText.\n\n* * *\n\nA\n\n* * *\n\nB')],
    ],
    [
      'a chapter holding only its heading: the first scene follows the heading directly',
      [chapter('# One\n\n'), scene('A'), scene('B')],
      [chap('One', '# One\n\nA\n\n* * *\n\nB')],
    ],
    [
      'a template chapter with a guide under its heading is not heading-only',
      [chapter('# One\n\n<!-- Say who they are. -->\n\n'), scene('<!-- a guide -->\nA')],
      [chap('One', '# One\n\n* * *\n\nA')],
    ],
    [
      'a scene right after a part is a section of its own, titled from its first line',
      [part('Book I'), scene('\n## Arrival\n\nRain.'), scene('More.')],
      [
        { part: true, title: 'Book I', md: '# Book I' },
        chap('Arrival', '\n## Arrival\n\nRain.\n\n* * *\n\nMore.'),
      ],
    ],
    [
      'a scene that starts the book counts as a chapter; a blank body has an empty title',
      [scene('Opening line'), chapter('')],
      [chap('Opening line', 'Opening line'), chap('', '')],
    ],
    [
      'trashed items are skipped, guide comments removed',
      [chapter('# One\n<!-- g -->\nKept.'), chapter('# Gone', { trashed: 5 }), scene('Lost', { trashed: 5 })],
      [chap('One', '# One\nKept.')],
    ],
  ])('%s', (_, items, expected) => {
    expect(buildSections(book(items))).toEqual(expected);
  });
});

describe('selectForExport', () => {
  const manuscript = chapter('# One');
  const conflict = chapter('# One (mine)', { title: CONFLICT_TITLE });
  const liveNote = note('# Idea');
  const plan = chapter('# Plan', { title: PLAN_TITLE });
  const oldNote = note('# Old idea', { trashed: 1 });
  const trashedChapter = chapter('# Cut', { trashed: 1 });
  const whole = book([manuscript, liveNote, conflict, oldNote, trashedChapter, plan]);

  it.each<[string, Book, 'book' | 'with' | 'notes', (string | BookItem)[]]>([
    [
      'book: the manuscript, conflict copy and trashed chapters kept in order',
      whole,
      'book',
      [manuscript, conflict, trashedChapter],
    ],
    [
      'with: manuscript, the notes part, then live notes and the plan',
      whole,
      'with',
      [manuscript, conflict, trashedChapter, 'Notlar', liveNote, plan],
    ],
    ['notes: live notes and the plan only', whole, 'notes', [liveNote, plan]],
    ['with, but every note trashed: the manuscript only', book([manuscript, oldNote]), 'with', [manuscript]],
  ])('%s', (_, source, mode, expected) => {
    const items = selectForExport(source, mode, 'Notlar').items;
    expect(items.map((entry) => (entry.id === 'notes' ? entry.title : entry))).toEqual(expected);
  });

  it('titles the notes part "Notes" by default and keeps the book untouched', () => {
    const items = selectForExport(whole, 'with').items;
    expect(items.find((entry) => entry.id === 'notes')).toEqual({
      id: 'notes',
      kind: 'part',
      title: 'Notes',
      body: '',
      updated: 0,
      versions: [],
    });
    expect(whole.items).toHaveLength(6);
  });

  it('exports a conflict copy as a chapter', () => {
    expect(buildSections(selectForExport(whole, 'book')).map((s) => s.title)).toEqual(['One', 'One (mine)']);
  });
});

describe('exportLanguage', () => {
  it.each([
    [undefined, 'tr'],
    ['ar', 'ar'],
    ['xx', 'tr'],
    ['zza', 'zza'],
  ])('a book in %s exports as %s', (lang, expected) => {
    expect(exportLanguage(book([], { lang }))).toBe(expected);
  });
});
