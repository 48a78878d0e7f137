// A static page set that dresses the writing view and the library page with the real style sheet,
// built without the app's components: the engine tests check the sheet alone.
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import tailwindcss from '@tailwindcss/vite';
import { build } from 'vite';

const webDir = fileURLToPath(new URL('..', import.meta.url));
const stylesPath = join(webDir, 'assets', 'styles.css');

/** A stroked glyph in the icon set's default size, like the icon components draw. */
function glyph(d: string, extra = ''): string {
  return `<svg ${extra} xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="${d}"/></svg>`;
}

const chevronLeft = 'm15 18-6-6 6-6';
const chevronRight = 'm9 18 6-6-6-6';
const chevronDown = 'm6 9 6 6 6-6';
const page = 'M15 2H6a2 2 0 0 0-2 2v16a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V7Z M14 2v4a2 2 0 0 0 2 2h4';
const plus = 'M5 12h14 M12 5v14';
const pencil = 'M21.2 6.8 17.2 2.8 4 16v4h4z';
const bookmark = 'm19 21-7-4-7 4V5a2 2 0 0 1 2-2h10a2 2 0 0 1 2 2v16z';
const panelRight = 'M3 3h18v18H3z M15 3v18';
const cloud = 'M17.5 19H9a7 7 0 1 1 6.7-9h1.8a4.5 4.5 0 1 1 0 9Z';
const search = 'M11 19a8 8 0 1 0 0-16 8 8 0 0 0 0 16z m10 2-4.3-4.3';
const x = 'M18 6 6 18 M6 6l12 12';

const icon = (d: string, attrs = '') => `<button type="button" class="icon" ${attrs}>${glyph(d)}</button>`;

const swatches = [
  ['light', '#f4f7f0', '#17291e', 'Quillborne Light'],
  ['paper', '#ffffff', '#161616', 'Paper'],
  ['sepia', '#f6efdc', '#3a2e1c', 'Literary Beige'],
  ['pink', '#FFF1FA', '#000000', 'Pink'],
  ['graphite', '#1b1b1c', '#ecebe8', 'Graphite'],
  ['dark', '#0a0f0b', '#eef2ec', 'Quillborne Dark'],
  ['custom', '#F4F0FF', '#1C1530', 'Custom'],
]
  .map(
    ([id, bg, ink, name]) =>
      `<button type="button" class="swatch${id === 'custom' ? ' custom' : ''}" aria-pressed="${id === 'light'}" style="background:${bg};color:${ink}"><span>Aa</span><small>${name}</small></button>`,
  )
  .join('');

const writingView = `
<div class="app">
  <header class="titlebar">
    <button type="button" class="title">${glyph(chevronLeft, 'class="title-back"')}<span class="title-book">The Lighthouse Keeper</span><span class="title-chapter"> · The Storm</span></button>
    <span class="spacer"></span>
    ${icon('M4 19.5v-15A2.5 2.5 0 0 1 6.5 2H20v20H6.5a2.5 2.5 0 0 1 0-5H20', 'aria-pressed="true" id="sidebar-toggle"')}
    ${icon(cloud)}
    ${icon('M8 3H5a2 2 0 0 0-2 2v3 M21 8V5a2 2 0 0 0-2-2h-3 M3 16v3a2 2 0 0 0 2 2h3 M16 21h3a2 2 0 0 0 2-2v-3')}
    ${icon('M4 7V4h16v3 M9 20h6 M12 4v16', 'aria-pressed="true"')}
    ${icon(panelRight, 'aria-pressed="true"')}
  </header>
  <div class="toolbar" role="toolbar">
    ${icon('M6 12h9a4 4 0 0 1 0 8H7a1 1 0 0 1-1-1V5a1 1 0 0 1 1-1h7a4 4 0 0 1 0 8')}
    ${icon('M19 4h-9 M14 20H5 M15 4 9 20')}
    <span class="sep"></span>
    ${icon('M4 12h8 M4 18V6 M12 18V6')}
    ${icon('M16 3H5 M16 21H5 M11 12h10')}
    <span class="sep"></span>
    <button type="button" class="icon on rec" aria-pressed="true" id="rec">${glyph('M12 2a3 3 0 0 0-3 3v7a3 3 0 0 0 6 0V5a3 3 0 0 0-3-3Z')}</button>
    <span class="sep"></span>
    ${icon('M2 12s3-7 10-7 10 7 10 7-3 7-10 7-10-7-10-7Z', 'aria-pressed="true"')}
  </div>
  <div class="card" role="alert"><span>Book details or order changed on another device. Both versions were kept.</span><button type="button" class="btn">Apply my change</button><button type="button" class="btn">Use the other device version</button></div>
  <div class="body">
    <div class="sb-wrap">
      <nav class="sidebar" aria-label="Contents">
        <div class="sb-head">
          <button type="button" class="bookpick">${glyph(page)}<span>The Lighthouse Keeper</span>${glyph(chevronDown)}</button>
          ${icon(pencil)}
        </div>
        <div class="search">${glyph(search)}<input placeholder="Search" /></div>
        <div class="sb-title"><span>Contents</span>${icon(plus)}</div>
        <div class="tree">
          <div class="row chapter plan-row">${glyph(page)}<span>Summary and plan</span></div>
          <div class="row part">${glyph(chevronDown)}<span>Part One: The Coast</span><span class="acts">${icon(pencil)}${icon(x)}</span></div>
          <div class="row chapter in active" id="row-active">${glyph(chevronDown)}<span class="num">1</span><span>The Storm</span><small>1204</small></div>
          <div class="row chapter scene in2" id="row-scene">${glyph(page)}<span>At the harbour, before dawn</span><small>312</small></div>
          <div class="row chapter in over">${glyph(page)}<span class="num">2</span><span>Morning</span>${glyph(bookmark, 'class="mark"')}<small>860</small></div>
          <div class="row chapter in">${glyph(page)}<span>Conflict copy</span><button type="button" class="badge">Conflict copy ✓</button><small>98</small></div>
          <div class="row part">${glyph(chevronRight)}<span>Part Two: The Town</span></div>
          <div class="notes-head"><span>Notes</span>${icon(plus)}</div>
          <div class="row chapter note">${glyph(page)}<span>Characters</span></div>
        </div>
        <div><button type="button" class="sb-trash-head">${glyph(x)}<span>Trash (2)</span></button></div>
      </nav>
    </div>
    <main>
      <div class="editor-host">
        <div class="cm-editor cm-focused">
          <div class="cm-scroller">
            <div class="cm-content cm-lineWrapping" contenteditable="true" lang="en" dir="ltr">
              <div class="cm-line cm-h1">The Storm</div>
              <div class="cm-line"><span class="cm-guide"><span class="cm-guide-tag">&lt;!-- </span>Open with the weather; let the keeper notice the change before anyone else does.<span class="cm-guide-tag"> --&gt;</span></span></div>
              <div class="cm-line cm-blank"><br></div>
              <div class="cm-line">The wind had turned in the night. Elin felt it before she saw it: a shiver in the glass of the lamp room, a new pitch in the gulls' complaint, the smell of iron rising off the water.</div>
              <div class="cm-line cm-blank"><br></div>
              <div class="cm-line cm-quote">“A keeper keeps the light, not the sea,” her father used to say.</div>
              <div class="cm-line cm-blank"><br></div>
              <div class="cm-line"><span class="cm-bullet">•</span>check the oil</div>
              <div class="cm-line cm-done"><span class="cm-check on" role="checkbox" aria-checked="true"></span>wind the clockwork</div>
              <div class="cm-line"><span class="cm-check" role="checkbox" aria-checked="false"></span>write to the harbour master</div>
              <div class="cm-line cm-hr"><br></div>
              <div class="cm-line cm-h2">Night watch</div>
              <div class="cm-line">She climbed the hundred and twelve steps with the logbook under her arm and <strong>did not</strong> look back at the town.</div>
            </div>
          </div>
        </div>
      </div>
      <nav class="chapter-nav" aria-label="Chapters">${icon(chevronLeft)}<button type="button" class="icon" disabled>${glyph(chevronRight)}</button></nav>
      <div class="toast" role="status">Bookmark set</div>
      <div class="status">1,204 words · Saved</div>
      <div class="bubble" role="toolbar" style="left:420px;top:330px"><button type="button">B</button><button type="button"><i>I</i></button><button type="button">H</button><button type="button">“</button></div>
    </main>
    <aside class="panel">
      <div class="tabs">${icon('M12 2a10 10 0 1 0 0 20 10 10 0 0 0 0-20z', 'aria-pressed="false"')}${icon(cloud)}${icon('M12 2a10 10 0 1 0 0 20z', 'aria-pressed="true"')}${icon(pencil)}</div>
      <div class="pbody">
        <h3>Appearance</h3>
        <div class="swatches" aria-label="Appearance">${swatches}</div>
        <div class="card">
          <div><span>Words today</span><span>320 / 500</span></div>
          <div class="bar"><div style="width:64%"></div></div>
          <button type="button" class="btn">Daily goal</button>
        </div>
        <h3>Font size</h3>
        <div class="seg"><button type="button">A−</button><button type="button" disabled>20</button><button type="button">A+</button></div>
        ${glyph('M21 12a9 9 0 1 1-6.2-8.6', `class="spin" id="spin"`)}
      </div>
    </aside>
  </div>
</div>`;

const covers = ['The Lighthouse Keeper', 'Salt and Iron', 'Letters from the Valley']
  .map(
    (title, n) => `
  <article class="book">
    <button type="button" class="book-open"><div class="cover" role="img" aria-label="${title}"><strong>${title}</strong>${glyph(page, 'class="cover-icon"')}<small>Elin Marsh</small></div></button>
    <div class="book-info">
      <h3>${title}</h3>
      <p class="book-author">Elin Marsh</p>
      <p class="book-last" dir="auto">“She climbed the hundred and twelve steps with the logbook under her arm and did not look back at the town, not once, not even when the bell began.”</p>
      <button type="button" class="book-continue">Continue writing →</button>
      <div class="meta"><span>${(n + 1) * 4210} words · ${n + 7} chapters</span>${icon(pencil)}<button type="button" class="link-danger">Delete</button></div>
    </div>
  </article>`,
  )
  .join('');

const samples = ['The Seven Stages', 'The Long Road', 'Wayfarer', 'A Textbook', 'A Guide', 'An Article']
  .map(
    (title, n) => `
  <article class="sample-book sample-${n}">
    <button type="button" class="sample-open"><div class="sample-cover"><span class="sample-kind">Sample work</span><strong>${title}</strong>${glyph(page, 'class="cover-art"')}<small>Anonymous</small></div><span class="sample-cta">Open a copy</span></button>
    <p class="sample-credit">Anonymous · <a href="#">Read on the author’s site</a></p>
  </article>`,
  )
  .join('');

const libraryPage = `
<div class="library workspace-library">
  <div class="drag-strip"></div>
  <header class="workspace-header">
    <span class="wordmark" role="img" aria-label="Quillborne" style="display:inline-block;height:31px;width:${(31 * 216.04) / 40.16}px"></span>
    <button type="button" class="btn" id="import">Import</button>
    <span class="spacer"></span>
    ${icon('M12 3a6 6 0 0 0 9 9 9 9 0 1 1-9-9Z')}
    ${icon(cloud)}
    <select class="field langpick"><option>English</option></select>
    <button type="button" class="btn primary" id="new-book">${glyph(plus)} New book</button>
  </header>
  <h2 class="section-heading">Your bookshelf</h2>
  <div class="shelf">${covers}</div>
  <details class="sample-library" open>
    <summary class="section-heading"><h2>Step inside a book</h2><p class="muted">Explore a sample; open an editable copy on your own bookshelf.</p></summary>
    <div class="sample-grid">${samples}</div>
  </details>
  <section class="trash">
    <h3>Trash (1)</h3>
    <p class="muted">Books in the trash stay here until you delete them.</p>
    <div class="trow"><span class="trow-title">An old draft</span><span class="muted">3 Dec</span><button type="button" class="btn">Restore</button><button type="button" class="link-danger">Delete forever</button></div>
    <div class="ask">Empty the trash? <button type="button" class="btn danger">Yes, delete</button><button type="button" class="btn">Cancel</button></div>
  </section>
</div>`;

const dialog = `
<div class="modal-back">
  <div class="modal wide template-dialog" role="dialog">
    <div class="modal-head"><h2>Find a beginning for your story.</h2>${icon(x)}</div>
    <p class="muted">A template is just a structure. Every heading and every page is yours to change.</p>
    <div class="template-scroll">
      <section class="template-group"><h3>Fiction</h3><div class="template-grid">
        ${['Blank book', 'Novel in three acts', 'The seven stages', 'Short stories']
          .map(
            (name) =>
              `<button type="button" class="tpl">${glyph(page)}<strong>${name}</strong><span class="muted">Chapters, a summary page and guides that you can delete.</span>${glyph('M7 7h10v10 M7 17 17 7')}</button>`,
          )
          .join('')}
      </div></section>
    </div>
  </div>
</div>`;

function html(body: string): string {
  return `<!doctype html>
<html lang="en" dir="ltr">
  <head>
    <meta charset="UTF-8" />
    <meta name="viewport" content="width=device-width, initial-scale=1" />
    <link rel="stylesheet" href="./entry.css" />
  </head>
  <body><div id="root">${body}</div></body>
</html>`;
}

export interface ThemeFixture {
  /** Folder of the built pages: index.html (writing view), library.html, dialog.html. */
  distDir: string;
  dispose(): Promise<void>;
}

/** Builds the fixture pages with the real style sheet through the same Tailwind pipeline as the app. */
export async function buildThemeFixture(): Promise<ThemeFixture> {
  const root = await mkdtemp(join(tmpdir(), 'qb-themes-'));
  await writeFile(join(root, 'entry.css'), `@import ${JSON.stringify(stylesPath)};\n`);
  await writeFile(join(root, 'index.html'), html(writingView));
  await writeFile(join(root, 'library.html'), html(libraryPage));
  await writeFile(join(root, 'dialog.html'), html(libraryPage + dialog));
  const distDir = join(root, 'dist');
  await build({
    configFile: false,
    root,
    base: '/',
    logLevel: 'silent',
    publicDir: join(webDir, 'public'),
    plugins: [tailwindcss()],
    build: {
      outDir: distDir,
      emptyOutDir: true,
      rollupOptions: {
        input: {
          index: join(root, 'index.html'),
          library: join(root, 'library.html'),
          dialog: join(root, 'dialog.html'),
        },
      },
    },
  });
  return { distDir, dispose: () => rm(root, { recursive: true, force: true }) };
}
