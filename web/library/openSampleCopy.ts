// A copy of a sample book in the writer's library. It sits above the template data and the store,
// which both stay free of each other: the templates are data only.
import {
  NOTE_TITLE,
  chapterWithGuide,
  isNoteOrPlan,
  libraryStore,
  makeItem,
  type Book,
  type BookItem,
} from '../store';
import {
  findTemplate,
  guideFor,
  templateNotes,
  type SampleBook,
  type Template,
  type TemplateNote,
} from '../templates';

function notesOf(sample: SampleBook): readonly TemplateNote[] {
  if (sample.template !== undefined && Object.hasOwn(templateNotes, sample.template)) {
    return templateNotes[sample.template];
  }
  return templateNotes[`sample:${sample.id}`] ?? [];
}

/** Re-makes an item from the template entry at its position, in the Turkish column. */
function inTurkish(item: BookItem, template: Template, index: number): BookItem {
  const entry = template.items[index];
  if (!entry) return item;
  const [title] = entry.t;
  if (entry.k === 'part') return { ...item, title };
  if (entry.k === 'scene') return { ...item, title: '', body: '' };
  return { ...item, title: '', body: chapterWithGuide(title, guideFor(title)?.[0]) };
}

function asSampleCopy(book: Book, sample: SampleBook): Book {
  const samplePage = makeItem('chapter', '', sample.body);
  const template = sample.template !== undefined ? findTemplate(sample.template) : undefined;
  // Without a template the starter chapter that addBook made is dropped: the sample page
  // takes its place.
  const structure = template
    ? book.items.filter((item) => !isNoteOrPlan(item)).map((item, index) => inTurkish(item, template, index))
    : [];
  const notes = notesOf(sample).map(([trTitle, , trText]) =>
    makeItem('chapter', NOTE_TITLE, chapterWithGuide(trTitle, trText)),
  );
  return {
    ...book,
    title: sample.title,
    author: sample.author,
    lang: 'tr',
    items: [samplePage, ...structure, ...notes],
    activeId: samplePage.id,
  };
}

/**
 * Makes an editable Turkish copy of a sample, first on the shelf and open. A sample itself is
 * never edited. Both store calls ask for a save; they fall into one save burst.
 */
export function openSampleCopy(sample: SampleBook): void {
  const { addBook, patch } = libraryStore.getState();
  const bookId = addBook(sample.template);
  patch((state) => ({
    books: state.books.map((book) => (book.id === bookId ? asSampleCopy(book, sample) : book)),
  }));
}
