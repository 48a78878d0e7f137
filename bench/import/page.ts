// The page side of the import benchmark: it imports the same .docx several times through the
// library's own import (read, unpack, parse, split, one new book in the store) and records every
// main-thread task longer than 50 ms while it runs.
import { importBook } from "../../web/io";
import { useLibrary } from "../../web/store";

declare global {
  interface Window {
    runImportBenchmark(rounds: number): Promise<{
      times: number[];
      longestTaskMs: number;
      longestOtherTaskMs: number;
      chapters: number;
      words: number;
    }>;
  }
}

window.runImportBenchmark = async (rounds) => {
  const bytes = await (await fetch("/book.docx")).arrayBuffer();
  const tasks: PerformanceEntry[] = [];
  new PerformanceObserver((list) => {
    tasks.push(...list.getEntries());
  }).observe({ type: "longtask", buffered: false });
  const windows: [number, number][] = [];
  const times: number[] = [];
  for (let round = 0; round < rounds; round += 1) {
    const file = new File([bytes], "novel.docx");
    const start = performance.now();
    await importBook(file);
    const end = performance.now();
    times.push(end - start);
    windows.push([start, end]);
    // Let the observer report the round's tasks before the next one starts.
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  const book = useLibrary.getState().books[0]!;
  const text = book.items.map((item) => item.body).join("\n");
  return {
    times,
    // Only the tasks of the import itself count; the store's later save is its own task.
    longestTaskMs: Math.max(
      0,
      ...tasks
        .filter((task) => windows.some(([from, to]) => task.startTime < to && task.startTime + task.duration > from))
        .map((task) => task.duration),
    ),
    longestOtherTaskMs: Math.max(0, ...tasks.map((task) => task.duration)),
    chapters: book.items.length,
    words: text.split(/\s+/).filter(Boolean).length,
  };
};
