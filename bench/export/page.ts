// The page side of the export benchmark: it exports one generated book several times as Markdown
// and as HTML through the export module's own entry (sections, marked, DOMPurify, KaTeX, the
// download), and records every main-thread task longer than 50 ms while an export runs.
import { exportBook } from "../../web/io/export/exportBook";
import { toMarkdown } from "../../web/io/export/markdown";
import type { Book, BookItem } from "../../web/store";

type Format = "md" | "html";

declare global {
  interface Window {
    exportMarkdown(book: Book): string;
    runExportBenchmark(
      book: Book,
      format: Format,
      rounds: number,
    ): Promise<{ times: number[]; longestTaskMs: number; bytes: number; tasks: number[][] }>;
  }
}

window.exportMarkdown = (book) => toMarkdown(book);

window.runExportBenchmark = async (book, format, rounds) => {
  const tasks: PerformanceEntry[] = [];
  new PerformanceObserver((list) => {
    tasks.push(...list.getEntries());
  }).observe({ type: "longtask", buffered: false });
  // The size of what was handed to the download, read from the blob behind the object URL.
  let bytes = 0;
  const create = URL.createObjectURL.bind(URL);
  URL.createObjectURL = (blob: Blob | MediaSource) => {
    if (blob instanceof Blob) bytes = blob.size;
    return create(blob);
  };
  const windows: [number, number][] = [];
  const times: number[] = [];
  for (let round = 0; round < rounds; round += 1) {
    const start = performance.now();
    await exportBook(book, format);
    const end = performance.now();
    times.push(end - start);
    windows.push([start, end]);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  const during = (from: number, to: number) =>
    tasks.filter((task) => task.startTime < to && task.startTime + task.duration > from).map((t) => Math.round(t.duration));
  return {
    times,
    bytes,
    tasks: windows.map(([from, to]) => during(from, to)),
    longestTaskMs: Math.max(
      0,
      ...tasks
        .filter((task) => windows.some(([from, to]) => task.startTime < to && task.startTime + task.duration > from))
        .map((task) => task.duration),
    ),
  };
};

export type { BookItem };
