// The page side of the sync benchmark: a signed-in library of 50 books (one of 300 chapters),
// passes that sync every book one after the other, and a count of the store's changes.
import {
  flushSaves,
  libraryStore,
  makeItem,
  switchOwner,
  type Book,
} from "../../web/store";
import { syncBookWithServer } from "../../web/sync/account";

const vocabulary =
  "the quiet harbour kept its lamps burning while rain walked across slate roofs and a letter waited".split(
    " ",
  );

function body(n: number, words: number): string {
  const text: string[] = [];
  for (let w = 0; w < words; w += 1) {
    text.push(vocabulary[(n * 7 + w * 13) % vocabulary.length]);
    if (w % 90 === 89) text.push("\n\n");
  }
  return "# Chapter " + (n + 1) + "\n\n" + text.join(" ");
}

function makeBook(title: string, chapters: number, words: number): Book {
  const items = Array.from({ length: chapters }, (_, n) =>
    makeItem("chapter", "", body(n, words)),
  );
  return {
    id: crypto.randomUUID(),
    title,
    author: "",
    genre: "roman",
    created: Date.now(),
    items,
    activeId: items[0].id,
    metaDirty: true,
    orderDirty: true,
  };
}

let changes = 0;

const bench = {
  async setup(): Promise<{ books: number; chapters: number }> {
    await libraryStore.getState().init();
    await switchOwner({ id: "bench", name: "Bench" });
    const books = [makeBook("Long book", 300, 667)];
    for (let n = 1; n < 50; n += 1) books.push(makeBook("Book " + n, 10, 300));
    libraryStore.getState().patch(() => ({ books }));
    libraryStore.subscribe(() => (changes += 1));
    return {
      books: books.length,
      chapters: books.reduce((sum, book) => sum + book.items.length, 0),
    };
  },

  /** One pass over every book; the time and the store changes it made. */
  async pass(): Promise<{ ms: number; storeChanges: number }> {
    // Let the save of earlier changes finish first, so that only this pass's changes count.
    await flushSaves();
    const before = changes;
    const start = performance.now();
    for (const book of libraryStore.getState().books)
      await syncBookWithServer(book.id);
    return { ms: performance.now() - start, storeChanges: changes - before };
  },

  /** Types one line into the middle chapter of the long book. */
  editOneChapter(): string {
    const state = libraryStore.getState();
    const long = state.books.find((book) => book.items.length === 300)!;
    state.openBook(long.id);
    const chapter = long.items[150];
    libraryStore
      .getState()
      .setBody(chapter.id, chapter.body + "\n\nOne more line.");
    return chapter.id;
  },
};

(window as unknown as { syncBench: typeof bench }).syncBench = bench;
