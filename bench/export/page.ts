// The page side of the export benchmark: it holds one generated book and exports it as Markdown or
// as HTML through the export module's own entry (sections, marked, DOMPurify, KaTeX, the download),
// reached the way the publish panel reaches it, so the first round loads and evaluates the module
// as a writer's first export does. Every main-thread task longer than 50 ms is recorded.
import { loadExport } from "../../web/io";
import { toMarkdown } from "../../web/io/export/markdown";
import type { Book, BookItem } from "../../web/store";

type Format = "md" | "html";

declare global {
  interface Window {
    prepareExportBenchmark(book: Book): string;
    runExportRound(format: Format): Promise<{ ms: number; bytes: number; tasks: number[] }>;
  }
}

const longTasks: PerformanceEntry[] = [];
new PerformanceObserver((list) => {
  longTasks.push(...list.getEntries());
}).observe({ type: "longtask", buffered: true });

// The size of what was handed to the download, read from the blob behind the object URL.
let bytes = 0;
const create = URL.createObjectURL.bind(URL);
URL.createObjectURL = (blob: Blob | MediaSource) => {
  if (blob instanceof Blob) bytes = blob.size;
  return create(blob);
};

let book: Book;

/** Keeps the book for the rounds; handing it over is a task of its own, never counted in a round. */
window.prepareExportBenchmark = (given) => {
  book = given;
  return toMarkdown(book);
};

const settle = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** One export, started in a task of its own; its time and the long tasks that overlapped it. */
window.runExportRound = async (format) => {
  await settle(50);
  const start = performance.now();
  const { exportBook } = await loadExport();
  await exportBook(book, format);
  const end = performance.now();
  // Let the observer report the round's tasks.
  await settle(200);
  const tasks = longTasks
    .filter((task) => task.startTime < end && task.startTime + task.duration > start)
    .map((task) => Math.round(task.duration));
  return { ms: end - start, bytes, tasks };
};

export type { BookItem };
