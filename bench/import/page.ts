// The page side of the import benchmark: it imports the same .docx through the library's own import
// (read, unpack, parse, split, one new book in the store), one round per call, and records every
// main-thread task longer than 50 ms. The first round loads the readers as a writer's first import
// does.
import { importBook } from "../../web/io";
import { useLibrary } from "../../web/store";

declare global {
  interface Window {
    prepareImportBenchmark(): Promise<void>;
    runImportRound(): Promise<{ ms: number; tasks: number[]; otherTasks: number[] }>;
    importedBook(): { chapters: number; words: number };
  }
}

const longTasks: PerformanceEntry[] = [];
new PerformanceObserver((list) => {
  longTasks.push(...list.getEntries());
}).observe({ type: "longtask", buffered: true });

let bytes: ArrayBuffer;
window.prepareImportBenchmark = async () => {
  bytes = await (await fetch("/book.docx")).arrayBuffer();
};

const settle = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

window.runImportRound = async () => {
  await settle(50);
  const file = new File([bytes], "novel.docx");
  const since = longTasks.length;
  const start = performance.now();
  await importBook(file);
  const end = performance.now();
  // Let the observer report the round's tasks, the store's later save among them.
  await settle(200);
  const round = longTasks.slice(since);
  // Only the tasks of the import itself count; the store's later save is its own task.
  const during = (task: PerformanceEntry) => task.startTime < end && task.startTime + task.duration > start;
  return {
    ms: end - start,
    tasks: round.filter(during).map((task) => Math.round(task.duration)),
    otherTasks: round.filter((task) => !during(task)).map((task) => Math.round(task.duration)),
  };
};

window.importedBook = () => {
  const book = useLibrary.getState().books[0]!;
  const text = book.items.map((item) => item.body).join("\n");
  return { chapters: book.items.length, words: text.split(/\s+/).filter(Boolean).length };
};
