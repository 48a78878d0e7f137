import { expect, test } from 'vitest';
import { collectPageErrors, newIsolatedContext, startDistSession, newBookFromTemplate } from './harness';
import { putStored } from './keyval';
import { guestLibrary, seededChapter } from './seededLibrary';

const session = startDistSession();

// A 2 × 3 red PNG: small enough to be stored as picked.
const png = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAIAAAADCAIAAAA2iEnWAAAAEElEQVR4nGP4z8AARAwoFABE0AX7pM/egAAAAABJRU5ErkJggg==',
  'base64',
);

test('a template book: details and cover, trash and restore, empty the trash', async () => {
  const context = await newIsolatedContext(session.browser);
  const page = await context.newPage();
  const errors = collectPageErrors(page);
  await page.goto(session.server.origin + '/');
  await page.waitForSelector('.workspace-library');
  // With no books the samples are unfolded and the empty shelf says so.
  expect(await page.locator('.sample-library').getAttribute('open')).not.toBeNull();
  await page.waitForSelector('.library-empty');

  await newBookFromTemplate(page, 'Novel — three acts');
  await page.locator('.titlebar .title').click();

  // The fresh template book's card shows none of its guide text.
  const card = page.locator('article.book');
  await expect.poll(() => card.count()).toBe(1);
  expect(await card.locator('.book-last').count()).toBe(0);
  expect(await card.textContent()).not.toContain('-->');

  await card.getByRole('button', { name: 'Book details' }).click();
  const dialog = page.getByRole('dialog', { name: 'Book details' });
  await dialog
    .locator('input[type=file]')
    .setInputFiles({ name: 'cover.png', mimeType: 'image/png', buffer: png });
  await dialog.locator('.thumb.has-img').waitFor();
  await dialog.getByRole('textbox', { name: 'Title' }).fill('  The Salt Road  ');
  await dialog.getByRole('textbox', { name: 'Author' }).fill('Mira Ocak');
  await dialog.getByRole('button', { name: 'Save' }).click();

  await expect.poll(() => card.locator('h3').textContent()).toBe('The Salt Road');
  expect(await card.locator('.book-author').textContent()).toBe('Mira Ocak');
  await card.locator('.cover.has-img').waitFor();
  expect(await card.locator('.cover').getAttribute('style')).toContain('blob:');

  await card.getByRole('button', { name: 'Delete' }).click();
  const trash = page.locator('section.trash');
  await expect.poll(() => trash.locator('.trow').count()).toBe(1);
  expect(await page.locator('article.book').count()).toBe(0);
  await trash.getByRole('button', { name: 'Restore' }).click();
  await expect.poll(() => page.locator('article.book').count()).toBe(1);
  expect(await trash.count()).toBe(0);

  await page.locator('article.book').getByRole('button', { name: 'Delete' }).click();
  await trash.getByRole('button', { name: 'Empty trash' }).click();
  await trash.getByRole('button', { name: 'Yes, delete' }).click();
  await expect.poll(() => trash.count()).toBe(0);
  await page.waitForSelector('.library-empty');
  expect(errors).toEqual([]);
  await context.close();
});

test('the theme button cycles the themes and the root follows', async () => {
  const context = await newIsolatedContext(session.browser);
  const page = await context.newPage();
  await page.goto(session.server.origin + '/');
  await page.waitForSelector('.workspace-library');
  const theme = () => page.evaluate(() => document.documentElement.dataset.theme);
  const seen = [await theme()];
  for (let i = 0; i < 7; i++) {
    await page.getByRole('button', { name: 'Appearance' }).click();
    seen.push(await theme());
  }
  expect(seen.slice(0, 1)).toEqual(seen.slice(7));
  expect(new Set(seen).size).toBe(7);
  await context.close();
});

test('a sample card opens an editable copy, and the samples fold once the shelf has a book', async () => {
  const context = await newIsolatedContext(session.browser);
  const page = await context.newPage();
  const errors = collectPageErrors(page);
  await page.goto(session.server.origin + '/');
  await page.waitForSelector('.workspace-library');
  await page.getByRole('button', { name: 'Open a copy: Sessiz Okumanın Kısa Tarihi' }).click();
  await page.waitForSelector('.cm-content');
  expect(await page.locator('.cm-content').innerText()).toContain('Sessiz Okumanın Kısa Tarihi');

  await page.keyboard.press('Control+Shift+L');
  await page.waitForSelector('article.book');
  expect(await page.locator('article.book h3').textContent()).toBe('Sessiz Okumanın Kısa Tarihi');
  expect(await page.locator('.sample-library').getAttribute('open')).toBeNull();
  expect(errors).toEqual([]);
  await context.close();
});

// The folded samples' marker points the way the page reads, with its gap towards the heading.
test.each([
  ['ar', 'rtl', 'المظهر', '‹\u00a0'],
  ['ota', 'rtl', 'گورونش', '‹\u00a0'],
  ['ku', 'ltr', 'Xuyang', ' ›'],
  ['ja', 'ltr', '外観', ' ›'],
])('the library page in %s runs %s with its own texts', async (lang, dir, theme, marker) => {
  const context = await newIsolatedContext(session.browser);
  const page = await context.newPage();
  const errors = collectPageErrors(page);
  await page.goto(`${session.server.origin}/?lang=${lang}`);
  await page.getByRole('button', { name: theme }).waitFor();
  expect(await page.evaluate(() => [document.documentElement.lang, document.documentElement.dir])).toEqual([
    lang,
    dir,
  ]);
  await page.locator('.sample-library > summary').click();
  await expect
    .poll(() =>
      page.$eval(
        '.sample-library > summary > :first-child',
        (heading) => getComputedStyle(heading, '::after').content,
      ),
    )
    .toBe(JSON.stringify(marker));
  expect(errors).toEqual([]);
  await context.close();
});

// The sample titles are Turkish and the engine may have no Turkish hyphenation: a word broken
// across lines would lose its hyphen ("Okumanı / n"), so every word of a title stays on one line.
test.each([
  [360, 800],
  [1280, 820],
  [1400, 950],
  [700, 900],
])('at %i×%i no sample cover title breaks inside a word', async (width, height) => {
  const context = await newIsolatedContext(session.browser);
  const page = await context.newPage();
  await page.setViewportSize({ width, height });
  const errors = collectPageErrors(page);
  await page.goto(session.server.origin + '/');
  await page.waitForSelector('.sample-cover strong');
  // The widest serif face a desktop may fall back to, where the titles' words are longest.
  await page.addStyleTag({ content: ':root { --font-doc: "DejaVu Serif", serif; }' });
  const broken = await page.$$eval('.sample-cover strong', (titles) =>
    titles.flatMap((title) => {
      const text = title.firstChild as Text;
      const words: string[] = [];
      for (const match of (text.data ?? '').matchAll(/\S+/g)) {
        const range = document.createRange();
        range.setStart(text, match.index);
        range.setEnd(text, match.index + match[0].length);
        const lines = new Set([...range.getClientRects()].map((rect) => Math.round(rect.top)));
        if (lines.size > 1) words.push(match[0]);
      }
      return words;
    }),
  );
  expect(broken).toEqual([]);
  expect(await page.locator('.sample-cover strong').count()).toBeGreaterThan(3);
  expect(errors).toEqual([]);
  await context.close();
});

// A card's excerpt is the writer's last sentence; one made of a single word longer than the card is
// wide (a run of letters, an address) breaks inside the word like the card's title does, and past its
// three lines ends in the clamp's "…", instead of running past the card, cut off.
test.each([
  ['en', 'en', 1280, 'Supercalifragilisticexpialidocious'.repeat(5)],
  ['de', 'de', 1000, 'Donaudampfschifffahrtsgesellschaftskapitän'.repeat(3)],
  ['ar', 'ar', 900, 'والمستشفيات'.repeat(12)],
  ['ru', 'ru', 560, 'Превысокомногорассмотрительствующий'.repeat(3)],
  ['ja', 'en', 420, 'https://example.com/' + 'abcdefghij'.repeat(9)],
])(
  'in %s (a %s book) at %i px a last sentence of one long word stays inside its card',
  async (lang, bookLang, width, word) => {
    const context = await newIsolatedContext(session.browser);
    const page = await context.newPage();
    await page.setViewportSize({ width, height: 800 });
    const errors = collectPageErrors(page);
    await page.goto(session.server.origin + '/');
    await page.waitForSelector('.workspace-library');
    const library = guestLibrary(
      [
        {
          id: 'bk',
          title: 'Tide',
          author: '',
          genre: 'roman',
          lang: bookLang,
          created: 1,
          items: [seededChapter('c1', `# One\n\nThe first sentence. ${word}`)],
          activeId: 'c1',
        },
      ],
      null,
    );
    await putStored(page, 'quillborne:platform:v1:guest', {
      ...library,
      settings: { ...library.settings, lang },
    });
    await page.reload();
    await page.waitForSelector(`html[lang="${lang}"] .book-last`);
    const boxes = await page.$eval('.book-last', (excerpt) => {
      const box = excerpt.getBoundingClientRect();
      const card = excerpt.closest('article.book')!.getBoundingClientRect();
      const range = document.createRange();
      range.selectNodeContents(excerpt);
      // The lines past the clamp are laid out below the excerpt's box, hidden: only the shown ones count.
      const shown = [...range.getClientRects()].filter((line) => line.width > 0 && line.top < box.bottom);
      const edges = (rect: DOMRect) => ({ left: Math.round(rect.left), right: Math.round(rect.right) });
      return { box: edges(box), card: edges(card), lines: shown.map(edges), text: excerpt.textContent };
    });
    expect(boxes.text).toContain(word.slice(-20));
    expect(boxes.lines.length).toBeGreaterThan(1);
    expect(boxes.box.left).toBeGreaterThanOrEqual(boxes.card.left);
    expect(boxes.box.right).toBeLessThanOrEqual(boxes.card.right);
    for (const line of boxes.lines) {
      expect(line.left).toBeGreaterThanOrEqual(boxes.box.left - 1);
      expect(line.right).toBeLessThanOrEqual(boxes.box.right + 1);
    }
    expect(errors).toEqual([]);
    await context.close();
  },
);

// The lines a card shows in a right-to-left page, where Arabic letters reach further below the line
// than Latin ones: the clamped excerpt, the cover's clamped title and the author below it each end on
// a whole line, never on one cut through by the box that hides the lines after it.
test('in ar at 800 × 600 a book card shows its last lines whole', async () => {
  const context = await newIsolatedContext(session.browser);
  const page = await context.newPage();
  await page.setViewportSize({ width: 800, height: 600 });
  const errors = collectPageErrors(page);
  await page.goto(session.server.origin + '/');
  await page.waitForSelector('.workspace-library');
  // Letters that reach far below the line (ي ج ع ق), and the marks written under them.
  const sentence = 'فِي يَوْمٍ جَمِيلٍ خَرَجَ الْقَوْمُ إِلَى الْمِينَاءِ يُوَدِّعُونَ سُفُنًا تُبْحِرُ نَحْوَ جُزُرٍ بَعِيدَةٍ فِي الْجَنُوبِ ';
  const books = [
    ['ar', 'مِينَاءُ الْجَنُوبِ فِي لَيْلَةٍ طَوِيلَةٍ عَلَى شَاطِئِ الْبَحْرِ الْبَعِيدِ', 'عَبْدُ الرَّحْمَنِ بْنُ خَلْدُونَ'],
    ['en', 'The long night of the southern harbour on the far shore', 'Mira Ocak'],
  ].map(([lang, title, author], at) => ({
    id: `bk${at}`,
    title,
    author,
    genre: 'roman',
    lang,
    created: 1,
    items: [
      seededChapter(
        'c1',
        `# One\n\n${lang === 'ar' ? sentence.repeat(3) : 'The town went down to the harbour. '.repeat(6)}`,
      ),
    ],
    activeId: 'c1',
  }));
  const library = guestLibrary(books, null);
  await putStored(page, 'quillborne:platform:v1:guest', {
    ...library,
    settings: { ...library.settings, lang: 'ar' },
  });
  await page.reload();
  await expect.poll(() => page.locator('html[lang="ar"] article.book .book-last').count()).toBe(2);
  const cut = await page.$$eval('article.book', (cards) =>
    cards.flatMap((card, at) =>
      ['.book-last', '.cover > strong', '.cover > small'].flatMap((selector) => {
        const element = card.querySelector(selector)!;
        // The line boxes can fit while the letters drawn in them do not: the marks above and the tails
        // below Arabic letters reach past a tight line, and a clamp cuts them off the first and last
        // lines. The ink of the text, measured in the block's own font (with the same fallback face),
        // must stay inside the line it is set on.
        const style = getComputedStyle(element);
        const pen = document.createElement('canvas').getContext('2d')!;
        pen.font = style.font;
        const ink = pen.measureText(element.textContent!);
        const leading =
          (parseFloat(style.lineHeight) - ink.fontBoundingBoxAscent - ink.fontBoundingBoxDescent) / 2;
        const overInk = [
          ink.actualBoundingBoxAscent - ink.fontBoundingBoxAscent - leading,
          ink.actualBoundingBoxDescent - ink.fontBoundingBoxDescent - leading,
        ].some((past) => past > 0.5);
        const inkCut =
          selector !== '.cover > small' && overInk
            ? [`card ${at} ${selector}: its letters reach past a ${style.lineHeight} line`]
            : [];
        // The box that hides what goes past it: the clamped text's own, or the cover's.
        const clip = (
          selector === '.cover > small' ? element.parentElement! : element
        ).getBoundingClientRect();
        const range = document.createRange();
        range.selectNodeContents(element);
        // Lines past the clamp start at or below the box's end, hidden on purpose; a line begun
        // inside the box must end inside it.
        return [...range.getClientRects()]
          .filter((line) => line.height > 0 && line.top < clip.bottom - 0.5)
          .filter((line) => line.bottom > clip.bottom + 0.5)
          .map((line) => `card ${at} ${selector}: a line to ${line.bottom}, shown to ${clip.bottom}`)
          .concat(inkCut);
      }),
    ),
  );
  expect(cut).toEqual([]);
  expect(errors).toEqual([]);
  await context.close();
});

// An excerpt takes the direction of the book's writing language when the book names one, so an Arabic
// sentence that opens with a Latin name still starts at the right with its opening quotation mark and
// "…"; a book with no language of its own lets the excerpt's first letters decide.
test('a book card sets its excerpt in the direction of the book’s language', async () => {
  const context = await newIsolatedContext(session.browser);
  const page = await context.newPage();
  const errors = collectPageErrors(page);
  await page.goto(session.server.origin + '/');
  await page.waitForSelector('.workspace-library');
  const cases: [string | undefined, string, 'left' | 'right'][] = [
    ['ar', '“Quillborne” مدينةٌ على البحرِ البعيدِ.', 'right'],
    ['ar', `Quillborne ${'مدينةٌ على البحرِ البعيدِ '.repeat(5)}.`, 'right'],
    ['ota', 'Quillborne شهرى دكز كنارنده در.', 'right'],
    ['tr', 'Liman kenti «مدينة» diye anılır.', 'left'],
    [undefined, 'The harbour town was quiet.', 'left'],
    [undefined, 'مدينةٌ على البحرِ البعيدِ.', 'right'],
  ];
  const books = cases.map(([lang, sentence], at) => ({
    id: `bk${at}`,
    title: `Book ${at}`,
    author: '',
    genre: 'roman',
    ...(lang ? { lang } : {}),
    created: 1,
    items: [seededChapter('c1', `# One\n\n${sentence}`)],
    activeId: 'c1',
  }));
  const library = guestLibrary(books, null);
  await putStored(page, 'quillborne:platform:v1:guest', {
    ...library,
    settings: { ...library.settings, lang: 'ar' },
  });
  await page.reload();
  await expect.poll(() => page.locator('html[lang="ar"] article.book .book-last').count()).toBe(cases.length);
  // Which end of its first line the excerpt's opening quotation mark stands at.
  const ends = await page.$$eval('article.book .book-last', (excerpts) =>
    excerpts.map((excerpt) => {
      const box = excerpt.getBoundingClientRect();
      const mark = document.createRange();
      mark.setStart(excerpt.firstChild!, 0);
      mark.setEnd(excerpt.firstChild!, 1);
      const at = mark.getBoundingClientRect();
      return box.right - at.right < at.left - box.left ? 'right' : 'left';
    }),
  );
  expect(ends).toEqual(cases.map(([, , end]) => end));
  expect(errors).toEqual([]);
  await context.close();
});
