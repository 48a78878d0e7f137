// The page side of the library save benchmark. It fills the store with one
// book of 300 chapters of 700 words, each with a given number of versions,
// writes it once, and then measures what saving costs while the writer works:
//
// - `runSaveBenchmark`: one changed chapter, then one save, timed to its
//   commit, with the longest task the page's thread ran meanwhile (a message
//   loop notes every gap between its turns);
// - `startTypingBenchmark` / `stopTypingBenchmark`: a text box whose every
//   input goes to `setBody`, so that the store's own 600 ms save timer writes
//   while keys arrive; per key, the time from the keydown to a message posted
//   from the next animation frame (it arrives once that frame is painted);
// - `runUnloadBenchmark`: a few acts of the writer (a chapter typed in, one
//   trashed, one moved, the book left and opened again), then the page's own
//   "pagehide" handler, timed: the synchronous journal of every unsaved change
//   and the start of the write, all that runs while the page goes.
import {
  flushSaves,
  libraryStore,
  makeItem,
  saveLibrary,
  type Book,
} from "../../web/store";

const CHAPTERS = 300;
const WORDS_PER_CHAPTER = 700;
const vocabulary =
  "the quiet harbour kept its lamps burning while rain walked across slate roofs and a letter waited".split(
    " ",
  );

function chapterBody(n: number, variant: number): string {
  const words: string[] = [];
  for (let w = 0; w < WORDS_PER_CHAPTER - 3; w += 1) {
    words.push(vocabulary[(n * 7 + w * 13 + variant) % vocabulary.length]);
    if (w % 90 === 89) words.push("\n\n");
  }
  return "# Chapter " + (n + 1) + "\n\n" + words.join(" ");
}

function buildBook(versions: number): Book {
  const items = Array.from({ length: CHAPTERS }, (_, n) => ({
    ...makeItem("chapter", "", chapterBody(n, 0)),
    versions: Array.from({ length: versions }, (_, v) => ({
      t: Date.now() - (v + 1) * 600_000,
      body: chapterBody(n, v + 1),
    })),
  }));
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

/** Notes the longest gap between turns of a message loop: the longest task that ran in between. */
function watchTasks(): { stop(): number } {
  const channel = new MessageChannel();
  let last = performance.now();
  let longest = 0;
  let running = true;
  channel.port1.onmessage = () => {
    const now = performance.now();
    longest = Math.max(longest, now - last);
    last = now;
    if (running) channel.port2.postMessage(0);
  };
  channel.port2.postMessage(0);
  return {
    stop() {
      running = false;
      channel.port1.close();
      return longest;
    },
  };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 50));

async function prepare(
  versions: number,
): Promise<{ book: Book; chars: number }> {
  await libraryStore.getState().init();
  const book = buildBook(versions);
  libraryStore.setState({ books: [book], activeBookId: book.id, ready: true });
  // The first write stores the whole library; the rounds then measure later saves.
  saveLibrary();
  await flushSaves();
  let chars = 0;
  for (const item of book.items) {
    chars += item.body.length;
    for (const version of item.versions) chars += version.body.length;
  }
  return { book, chars };
}

async function runSaveBenchmark(
  versions: number,
  rounds: number,
): Promise<{ chars: number; saveMs: number[]; taskMs: number[] }> {
  const { book, chars } = await prepare(versions);
  const saveMs: number[] = [];
  const taskMs: number[] = [];
  for (let round = 0; round < rounds; round += 1) {
    const item = book.items[round % book.items.length];
    libraryStore
      .getState()
      .setBody(item.id, item.body + " and one more word " + round);
    await settle();
    const tasks = watchTasks();
    const started = performance.now();
    saveLibrary();
    await flushSaves();
    saveMs.push(performance.now() - started);
    await settle();
    taskMs.push(tasks.stop());
  }
  return { chars, saveMs, taskMs };
}

/** The size of the unload journals in the page's localStorage, in characters. */
function journalChars(): number {
  let chars = 0;
  for (let at = 0; at < localStorage.length; at += 1) {
    const name = localStorage.key(at) ?? "";
    if (name.startsWith("quillborne:journal:"))
      chars += (localStorage.getItem(name) ?? "").length;
  }
  return chars;
}

async function runUnloadBenchmark(
  versions: number,
  rounds: number,
): Promise<{ chars: number; unloadMs: number[]; journalChars: number[] }> {
  const { book, chars } = await prepare(versions);
  const unloadMs: number[] = [];
  const journals: number[] = [];
  for (let round = 0; round < rounds; round += 1) {
    const state = libraryStore.getState();
    const items = libraryStore.getState().books[0].items;
    const typed = items[(round * 7) % items.length];
    state.setBody(typed.id, typed.body + " and one more word " + round);
    state.trashItem(items[(round * 11 + 1) % items.length].id);
    state.moveItem(items[(round * 13 + 2) % items.length].id, items[0].id);
    state.openBook(null);
    state.openBook(book.id);
    await settle();
    const started = performance.now();
    window.dispatchEvent(new Event("pagehide"));
    unloadMs.push(performance.now() - started);
    journals.push(journalChars());
    await flushSaves();
    await settle();
  }
  return { chars, unloadMs, journalChars: journals };
}

const keyTimes: number[] = [];
let typingTasks: { stop(): number } | null = null;

/** With `versions` null the box goes nowhere: the engine's own floor under the same load. */
async function startTypingBenchmark(versions: number | null): Promise<number> {
  if (versions === null) {
    watchKeys(() => undefined);
    return 0;
  }
  const { book, chars } = await prepare(versions);
  const chapter = book.items[150];
  libraryStore.getState().openBook(book.id);
  watchKeys((text) =>
    libraryStore.getState().setBody(chapter.id, chapter.body + text),
  );
  return chars;
}

function watchKeys(onInput: (text: string) => void): void {
  const box = document.createElement("textarea");
  box.id = "typing";
  document.body.append(box);
  box.addEventListener("input", () => onInput(box.value));
  box.addEventListener("keydown", (event) => {
    const down = event.timeStamp;
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => keyTimes.push(performance.now() - down);
      channel.port2.postMessage(0);
    });
  });
  box.focus();
  typingTasks = watchTasks();
}

function stopTypingBenchmark(): { keyMs: number[]; longestTaskMs: number } {
  return { keyMs: keyTimes.slice(), longestTaskMs: typingTasks?.stop() ?? 0 };
}

Object.assign(window, {
  runSaveBenchmark,
  runUnloadBenchmark,
  startTypingBenchmark,
  stopTypingBenchmark,
});
