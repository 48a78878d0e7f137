// A big book for the pinned-sidebar case: 300 chapters of about 600 words
// (about 200,000 words in all), in six parts, with a scene under every tenth
// chapter, two notes, and three versions on every chapter, written as the
// guest library that the front end loads at start. The open chapter sits in
// the middle of the book.
const vocabulary =
  "the light of early morning fell across the quiet harbour while old boats rocked against the stone and a gull " +
  "cried somewhere above the roofs of the sleeping town where nobody yet had opened a single shutter";
const words = vocabulary.split(" ");

function prose(seed, count) {
  const paragraphs = [];
  let line = [];
  for (let i = 0; i < count; i++) {
    line.push(words[(seed * 11 + i * 7) % words.length]);
    if (line.length === 60) {
      paragraphs.push(line.join(" ") + ".");
      line = [];
    }
  }
  if (line.length > 0) paragraphs.push(line.join(" ") + ".");
  return paragraphs.join("\n\n");
}

const uuid = (kind, n) =>
  `00000000-0000-4000-8000-${kind}${String(n).padStart(11, "0")}`;

export function benchBook({
  chapters = 300,
  wordsPerChapter = 600,
  versionsPerChapter = 3,
} = {}) {
  const now = Date.now();
  const items = [];
  let total = 0;
  const chapter = (n, level) => {
    const body = `# Chapter ${n}${level ? " scene" : ""}\n\n${prose(n, wordsPerChapter)}`;
    total += wordsPerChapter + 3;
    const versions = Array.from({ length: versionsPerChapter }, (_, i) => ({
      t: now - (i + 1) * 3_600_000,
      body: body.slice(0, body.length - (i + 1) * 40),
    }));
    return {
      id: uuid(level ? "5" : "c", n),
      kind: "chapter",
      title: "",
      body,
      updated: now,
      versions,
      dirty: true,
      ...(level ? { level: 2 } : {}),
    };
  };
  for (let n = 1; n <= chapters; n++) {
    if ((n - 1) % 50 === 0)
      items.push({
        id: uuid("p", n),
        kind: "part",
        title: `Part ${(n - 1) / 50 + 1}`,
        body: "",
        updated: now,
        versions: [],
        dirty: true,
      });
    items.push(chapter(n, false));
    if (n % 10 === 0) items.push(chapter(n, true));
  }
  for (const n of [1, 2])
    items.push({
      id: uuid("n", n),
      kind: "chapter",
      title: "__note__",
      body: `# Note ${n}\n\n${prose(n, 40)}`,
      updated: now,
      versions: [],
      dirty: true,
    });
  const open = items.find((item) => item.id === uuid("c", chapters / 2));
  const book = {
    id: "00000000-0000-4000-8000-b00000000001",
    title: "The long harbour",
    author: "",
    genre: "roman",
    created: now,
    items,
    activeId: open.id,
    metaDirty: true,
    orderDirty: true,
  };
  const library = {
    books: [book],
    activeBookId: book.id,
    settings: {
      theme: "light",
      lang: "en",
      focus: false,
      typewriter: false,
      dailyGoal: 500,
      fontSize: 20,
      customBg: "#F4F0FF",
      customInk: "#1C1530",
    },
    daily: { date: new Date(now).toISOString().slice(0, 10), words: 0 },
    deletedBooks: [],
    owner: null,
    driveTrash: [],
  };
  return { library, words: total, chapters: items.length };
}

// Runs in the page (its text is sent as is): stores the library as the
// guest's, pins the sidebar and reloads; the library then opens on the book.
export async function storeBenchBook(library) {
  await new Promise((resolve, reject) => {
    const open = indexedDB.open("keyval-store");
    open.onupgradeneeded = () => open.result.createObjectStore("keyval");
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const tx = open.result.transaction("keyval", "readwrite");
      tx.objectStore("keyval").put(library, "quillborne:platform:v1:guest");
      tx.oncomplete = () => {
        open.result.close();
        resolve();
      };
      tx.onerror = () => reject(tx.error);
    };
  });
  localStorage.setItem("qb-sidebar", "1");
  return "stored";
}

// Runs in the page once the book is open: opens the side panel on its
// versions tab (the panel may open on another tab first).
export async function openVersionsTab() {
  // Waits for what each click shows (the panel may still be loading on a busy machine).
  const shown = async (find) => {
    for (let waited = 0; waited < 30_000; waited += 50) {
      const found = find();
      if (found) return found;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    return null;
  };
  const toggle = [...document.querySelectorAll(".titlebar .icon")].find(
    (button) => button.getAttribute("aria-label") === "Side panel",
  );
  if (!toggle) return "no panel toggle";
  toggle.click();
  const tab = await shown(() =>
    [...document.querySelectorAll(".panel .tabs button")].find(
      (button) => button.getAttribute("aria-label") === "Versions",
    ),
  );
  tab?.click();
  if (!(await shown(() => document.querySelector(".panel .versions"))))
    return "no versions list";
  if (!document.querySelector(".sb-wrap:not(.peek)"))
    return "sidebar not pinned";
  return "opened";
}
