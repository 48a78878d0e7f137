// The page side of the whole-library save benchmark: it fills the store with a
// library of 300 chapters and about 200,000 words, then times complete saves
// (snapshot and database write) one after another.
import {
  flushSaves,
  libraryStore,
  makeItem,
  saveLibrary,
  type Book,
} from "../../web/store";

const CHAPTERS = 300;
const WORDS_PER_CHAPTER = 667;
const vocabulary =
  "the quiet harbour kept its lamps burning while rain walked across slate roofs and a letter waited".split(
    " ",
  );

function chapterBody(n: number): string {
  const words: string[] = [];
  for (let w = 0; w < WORDS_PER_CHAPTER - 3; w += 1) {
    words.push(vocabulary[(n * 7 + w * 13) % vocabulary.length]);
    if (w % 90 === 89) words.push("\n\n");
  }
  return "# Chapter " + (n + 1) + "\n\n" + words.join(" ");
}

function buildLibrary(): Book {
  const items = Array.from({ length: CHAPTERS }, (_, n) =>
    makeItem("chapter", "", chapterBody(n)),
  );
  return {
    id: crypto.randomUUID(),
    title: "Benchmark",
    author: "",
    genre: "roman",
    created: Date.now(),
    items,
    activeId: items[0].id,
  };
}

async function run(
  rounds: number,
): Promise<{ words: number; bytes: number; times: number[] }> {
  const book = buildLibrary();
  libraryStore.setState({ books: [book], activeBookId: book.id, ready: true });
  const times: number[] = [];
  await (saveLibrary(), flushSaves());
  for (let round = 0; round < rounds; round += 1) {
    const started = performance.now();
    saveLibrary();
    await flushSaves();
    times.push(performance.now() - started);
  }
  const words = book.items.reduce(
    (sum, item) => sum + item.body.split(/\s+/).filter(Boolean).length,
    0,
  );
  const bytes = book.items.reduce((sum, item) => sum + item.body.length, 0);
  return { words, bytes, times };
}

(window as unknown as { runSaveBenchmark: typeof run }).runSaveBenchmark = run;
