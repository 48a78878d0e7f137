// Libraries that end-to-end tests write into the guest's storage before the page reads it: a
// chapter record with its required fields, and a guest library around a list of books.

export const seededChapter = (id: string, body: string, extra: Record<string, unknown> = {}) => ({
  id,
  kind: 'chapter',
  title: '',
  body,
  updated: 1,
  versions: [],
  ...extra,
});

/** A guest library in English holding `books`, open on `activeBookId`. */
export function guestLibrary(books: object[], activeBookId: string | null) {
  return {
    books,
    activeBookId,
    settings: {
      theme: 'light',
      lang: 'en',
      focus: false,
      typewriter: false,
      dailyGoal: 500,
      fontSize: 20,
      customBg: '#F4F0FF',
      customInk: '#1C1530',
    },
    daily: { date: new Date().toISOString().slice(0, 10), words: 0 },
    deletedBooks: [],
    owner: null,
    driveTrash: [],
  };
}
