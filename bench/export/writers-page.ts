// The page side of the DOCX and EPUB writers benchmark: a book of 300 chapters
// and about 200,000 words with an inline and a display formula in every
// chapter and a JPEG cover; each writer is timed on its own, and every long
// task the page runs meanwhile is recorded.
import { toDocxInSlices } from "../../web/io/export/docx";
import { toEpub } from "../../web/io/export/epub";
import { toMarkdown } from "../../web/io/export/markdown";
import { putMedia, type Book, type BookItem } from "../../web/store";

const CHAPTERS = 300;
const WORDS_PER_CHAPTER = 667;
const vocabulary =
  "the quiet harbour kept its lamps burning while rain walked across slate roofs and a letter waited".split(
    " ",
  );

function chapterBody(n: number): string {
  const words: string[] = [];
  for (let w = 0; w < WORDS_PER_CHAPTER - 20; w += 1) {
    words.push(vocabulary[(n * 7 + w * 13) % vocabulary.length]);
    if (w % 90 === 89) words.push("\n\n");
    if (w === 200) words.push(`**bold ${n}** and *italic* with $a_${n % 9}^2 + b = c$`);
  }
  return (
    `# Chapter ${n + 1}\n\n` +
    words.join(" ") +
    `\n\n$$\\sum_{k=1}^{${n + 1}} k = \\frac{n(n+1)}{2}$$\n\n> A quotation in chapter ${n + 1}.`
  );
}

async function coverPicture(): Promise<Blob> {
  const canvas = new OffscreenCanvas(1200, 1800);
  const context = canvas.getContext("2d")!;
  const gradient = context.createLinearGradient(0, 0, 1200, 1800);
  gradient.addColorStop(0, "#224466");
  gradient.addColorStop(1, "#ddaa44");
  context.fillStyle = gradient;
  context.fillRect(0, 0, 1200, 1800);
  context.fillStyle = "#fff";
  context.font = "120px serif";
  context.fillText("The Harbour", 200, 600);
  return canvas.convertToBlob({ type: "image/jpeg", quality: 0.9 });
}

let book: Book;
let cover: Blob;
const longTasks: PerformanceEntry[] = [];
new PerformanceObserver((list) => longTasks.push(...list.getEntries())).observe({
  type: "longtask",
  buffered: true,
});

async function prepare(): Promise<{ words: number; markdown: string; cover: number[] }> {
  const items: BookItem[] = Array.from({ length: CHAPTERS }, (_, n) => ({
    id: crypto.randomUUID(),
    kind: "chapter",
    title: "",
    body: chapterBody(n),
    updated: 0,
    versions: [],
  }));
  cover = await coverPicture();
  const coverId = crypto.randomUUID();
  await putMedia(coverId, cover);
  book = {
    id: crypto.randomUUID(),
    title: "The Harbour",
    author: "A. Writer",
    lang: "en",
    created: 0,
    items,
    activeId: items[0].id,
    cover: { id: coverId, name: "kapak.jpg", type: "image/jpeg", size: cover.size },
  };
  const words = items.reduce((sum, item) => sum + item.body.split(/\s+/).filter(Boolean).length, 0);
  return { words, markdown: toMarkdown(book), cover: [...new Uint8Array(await cover.arrayBuffer())] };
}

/** One run of one writer: its time, its size and the longest task the page ran meanwhile. */
async function runOnce(format: "docx" | "epub"): Promise<{ ms: number; bytes: number; longestTaskMs: number }> {
  // Let the long-task records of earlier work arrive before this run starts.
  await new Promise((resolve) => setTimeout(resolve, 50));
  const started = performance.now();
  const bytes = format === "docx" ? await toDocxInSlices(book) : await toEpub(book);
  const ms = performance.now() - started;
  await new Promise((resolve) => setTimeout(resolve, 50));
  const during = longTasks.filter((task) => task.startTime >= started - 1 && task.startTime <= started + ms);
  return { ms, bytes: bytes.length, longestTaskMs: Math.max(0, ...during.map((task) => task.duration)) };
}

Object.assign(window, { prepareWritersBenchmark: prepare, runWriter: runOnce });
