import {
  BookOpen,
  ChevronDown,
  ChevronRight,
  FilePlusCorner,
  FolderPlus,
  Pencil,
  Plus,
  ScrollText,
  Search,
  StickyNote,
  X,
} from 'lucide-react';
import {
  memo,
  useCallback,
  useDeferredValue,
  useEffect,
  useMemo,
  useRef,
  useState,
  type DragEvent,
} from 'react';
import { message } from '../i18n';
import { displayTitle, hasScenes, isPlan, isTrashed, useLibrary, type Book, type BookItem } from '../store';
import {
  chapterNumbers,
  conflictCopyCount,
  keepOutline,
  RowWordCounts,
  visibleNotes,
  visibleRows,
  type TreeRow,
} from './contentsModel';
import { ContentsRow, rowTextKeys, type RowActions, type RowTexts } from './ContentsRow';
import { IconButton } from '../frame';
import { ItemTrash } from './ItemTrash';
import { BookDetailsDialog, TemplatePicker } from '../library';
import { useMessages } from './useMessages';

export interface ContentsTreeProps {
  book: Book;
  lang: string;
  /** Called after a chapter, a note or the plan was picked (the frame closes a peeking sidebar). */
  onPick(): void;
}

/**
 * The sidebar of the writing view: the book picker, the search, the structure of parts, chapters and
 * scenes, the plan, the notes, the conflict copies and the item trash. Every change goes through the
 * store's actions; what the tree keeps itself (folding, the search, a drag, open menus) is view state
 * and goes when the sidebar closes.
 */
export function ContentsTree({ book, lang, onPick }: ContentsTreeProps) {
  const [collapsed, setCollapsed] = useState<ReadonlySet<string>>(() => new Set());
  const [field, setField] = useState('');
  const [dragged, setDragged] = useState<string | null>(null);
  const [over, setOver] = useState<string | null>(null);
  const [showCopies, setShowCopies] = useState(false);
  const [bookMenuOpen, setBookMenuOpen] = useState(false);
  const [picking, setPicking] = useState(false);
  const [editing, setEditing] = useState(false);

  const rowTexts = useMessages(lang, rowTextKeys);
  const searching = field !== '';
  // While only texts change (typing), the lists below are the ones already drawn; a search looks
  // into the texts, so it works from the book itself.
  const [kept] = useState<{ items: BookItem[] | null }>(() => ({ items: null }));
  kept.items = keepOutline(kept.items, book.items);
  const items = kept.items;
  const outline = useMemo(() => ({ items }), [items]);
  const source = searching ? book : outline;
  const rows = useMemo(
    () => visibleRows(source, { collapsed, field, lang, showCopies }),
    [source, collapsed, field, lang, showCopies],
  );
  const numbers = useMemo(() => chapterNumbers(outline), [outline]);
  const notes = useMemo(() => visibleNotes(source, field, lang), [source, field, lang]);
  const copies = useMemo(() => conflictCopyCount(outline), [outline]);
  const plan = useMemo(() => items.find((item) => isPlan(item) && !isTrashed(item)), [items]);
  const bookId = book.id;
  const counts = useMemo(() => {
    const made = new RowWordCounts(bookId);
    made.update(store().books);
    return made;
  }, [bookId]);
  useEffect(() => {
    counts.update(store().books);
    return useLibrary.subscribe((state) => counts.update(state.books));
  }, [counts]);

  // The rows' one actions object reads the moment's state through this ref, so it never changes and
  // never makes a row draw again.
  const current = useRef({ onPick, dragged, lang });
  current.current = { onPick, dragged, lang };
  const actions = useMemo<RowActions>(() => {
    const endDrag = () => {
      current.current.dragged = null;
      setDragged(null);
      setOver(null);
    };
    return {
      pick: (item) => {
        store().setActive(item.id);
        current.current.onPick();
      },
      fold: (id) =>
        setCollapsed((old) => {
          const next = new Set(old);
          if (!next.delete(id)) next.add(id);
          return next;
        }),
      setLevel: (id, scene) => store().setLevel(id, scene),
      rename: (item) => {
        const answer = window.prompt(message(current.current.lang, 'rename'), item.title);
        // Cancelling changes nothing; any answer, an empty one too, is the new title.
        if (answer !== null) store().renameItem(item.id, answer);
      },
      trash: (id) => store().trashItem(id),
      // Accepting a conflict copy makes it an ordinary chapter, numbered with the rest.
      accept: (id) => store().renameItem(id, ''),
      dragStart: (id) => {
        current.current.dragged = id;
        setDragged(id);
      },
      dragEnd: endDrag,
      dragOver: (id) => setOver(id),
      drop: (id) => {
        const moving = current.current.dragged;
        if (moving !== null) store().moveItem(moving, id);
        endDrag();
      },
    };
  }, []);

  const dropAtEnd = (event: DragEvent) => {
    if (current.current.dragged === null) return;
    event.preventDefault();
    store().moveItem(current.current.dragged, null);
    actions.dragEnd();
  };

  const levels = hasScenes(book);
  const openPlan = useCallback(() => {
    if (plan) store().setActive(plan.id);
    else store().addItem('plan');
    onPick();
  }, [plan, onPick]);

  // The parts around the rows are kept as drawn unless what they show changed: the tree draws again
  // on every keystroke in the book, behind the editor's own frame. Their texts come as one object
  // that changes when a message pack arrives, which the language alone does not tell.
  const texts = useMessages(lang, treeTextKeys);
  const activeId = book.activeId;
  const bookTitle = book.title;
  const head = useMemo(
    () => (
      <>
        <div className="sb-head">
          <button
            type="button"
            className="bookpick"
            aria-expanded={bookMenuOpen}
            onClick={() => setBookMenuOpen(!bookMenuOpen)}
          >
            <BookOpen />
            <span>{bookTitle || texts.untitled}</span>
            <ChevronDown />
          </button>
          <IconButton label={texts.editBook} onClick={() => setEditing(true)}>
            <Pencil />
          </IconButton>
        </div>
        {bookMenuOpen && (
          <BookMenu lang={lang} onClose={() => setBookMenuOpen(false)} onNewBook={() => setPicking(true)} />
        )}
        {picking && <TemplatePicker lang={lang} onClose={() => setPicking(false)} />}
        {editing && <BookDetailsDialog bookId={bookId} lang={lang} onClose={() => setEditing(false)} />}
      </>
    ),
    [bookMenuOpen, bookTitle, bookId, editing, lang, picking, texts],
  );
  const contentsTitle = useMemo(
    () => (
      <div className="sb-title">
        <span>{texts.contents}</span>
        <AddMenu lang={lang} scenes={levels} />
      </div>
    ),
    [lang, levels, texts],
  );
  const planActive = activeId === plan?.id;
  const planRow = useMemo(
    () => (
      <div
        className={planActive ? 'row chapter plan-row active' : 'row chapter plan-row'}
        role="button"
        tabIndex={0}
        onClick={openPlan}
        onKeyDown={(event) => {
          if (event.key === 'Enter') openPlan();
        }}
      >
        <ScrollText />
        <span className="name">{texts.plan}</span>
      </div>
    ),
    [openPlan, planActive, texts],
  );
  const notesPart = useMemo(
    () => (
      <>
        <div className="notes-head">
          <span>{texts.notes}</span>
          <IconButton label={texts.newNote} onClick={() => store().addItem('note')}>
            <Plus />
          </IconButton>
        </div>
        {notes.map((note) => (
          <NoteRow
            key={note.id}
            item={note}
            untitled={rowTexts.untitled}
            active={note.id === activeId}
            onPick={actions.pick}
          />
        ))}
      </>
    ),
    [actions.pick, activeId, notes, rowTexts.untitled, texts],
  );

  return (
    <aside className="sidebar" aria-label={message(lang, 'sidebar')}>
      {head}
      <SearchField
        label={message(lang, 'search')}
        clear={message(lang, 'close')}
        field={field}
        setField={setField}
      />

      {contentsTitle}

      <nav
        className="tree"
        aria-label={message(lang, 'contents')}
        onDragOver={(event) => {
          if (current.current.dragged !== null) event.preventDefault();
        }}
        onDrop={dropAtEnd}
      >
        {!searching && planRow}
        <RowList
          counts={counts}
          rows={rows}
          numbers={numbers}
          t={rowTexts}
          actions={actions}
          searching={searching}
          collapsed={collapsed}
          activeId={book.activeId}
          over={over === dragged ? null : over}
          markedId={book.mark?.item}
          levels={levels}
        />
        {searching && rows.length === 0 && <p className="muted">{message(lang, 'noResults')}</p>}

        {notesPart}

        {copies > 0 && !searching && (
          <button
            type="button"
            className="copies-row"
            title={message(lang, 'conflictHint')}
            aria-expanded={showCopies}
            onClick={() => setShowCopies(!showCopies)}
          >
            {showCopies ? <ChevronDown /> : <ChevronRight />}
            <span>{message(lang, 'conflictCopy')}</span>
            <span>{copies}</span>
          </button>
        )}
      </nav>

      <ItemTrash items={items} lang={lang} />
    </aside>
  );
}

const store = () => useLibrary.getState();

const treeTextKeys = ['contents', 'editBook', 'newNote', 'notes', 'plan', 'untitled'] as const;

/**
 * The tree as the writing view shows it. The contents of a big book (hundreds of rows) are drawn
 * after the chapter, in a render that the page may interrupt: drawn with the rest, opening such a
 * book held the page for a second or more in one task. Later changes reach the tree the same way,
 * behind the typing; only this component and the tree draw in that later render, not the writing
 * view around them.
 */
export function DeferredContents({ book, ...rest }: ContentsTreeProps) {
  const treeBook = useDeferredValue<Book | null>(book, null);
  // Memoised, so that the urgent render, which still hands over the book drawn before, leaves it.
  return treeBook && <KeptTree book={treeBook} {...rest} />;
}

const KeptTree = memo(ContentsTree);

/**
 * The main list. Its properties stay the same while only texts change, so a keystroke in a big book
 * neither walks nor compares its hundreds of rows.
 */
const RowList = memo(function RowList(props: {
  counts: RowWordCounts;
  rows: TreeRow[];
  numbers: Map<string, number>;
  t: RowTexts;
  actions: RowActions;
  searching: boolean;
  collapsed: ReadonlySet<string>;
  activeId: string;
  /** The row a drag hovers over, unless it is the dragged row itself. */
  over: string | null;
  markedId: string | undefined;
  levels: boolean;
}) {
  return props.rows.map((row) => (
    <ContentsRow
      key={row.item.id}
      counts={props.counts}
      item={row.item}
      kind={row.kind}
      t={props.t}
      actions={props.actions}
      depth={row.depth}
      searching={props.searching}
      number={props.numbers.get(row.item.id)}
      hasChildren={row.hasChildren}
      collapsed={props.collapsed.has(row.item.id)}
      active={row.item.id === props.activeId}
      over={props.over === row.item.id}
      marked={props.markedId === row.item.id}
      levels={props.levels}
    />
  ));
});

const NoteRow = memo(function NoteRow(props: {
  item: BookItem;
  untitled: string;
  active: boolean;
  onPick(item: BookItem): void;
}) {
  const { item, untitled, active, onPick } = props;
  return (
    <div
      className={active ? 'row chapter note active' : 'row chapter note'}
      data-id={item.id}
      role="button"
      tabIndex={0}
      aria-current={active ? 'page' : undefined}
      onClick={() => onPick(item)}
      onKeyDown={(event) => {
        if (event.key === 'Enter') onPick(item);
      }}
    >
      <StickyNote />
      <span className="name">{displayTitle(item, untitled)}</span>
    </div>
  );
});

/** The live books to switch to, and a new book; drawn only while open, so typing never touches it. */
function BookMenu({ lang, onClose, onNewBook }: { lang: string; onClose(): void; onNewBook(): void }) {
  const books = useLibrary((state) => state.books);
  const openBook = useLibrary((state) => state.openBook);
  return (
    <div className="bookmenu" role="menu">
      {books
        .filter((candidate) => !isTrashed(candidate))
        .map((candidate) => (
          <button
            key={candidate.id}
            type="button"
            role="menuitem"
            onClick={() => {
              onClose();
              openBook(candidate.id);
            }}
          >
            <span>{candidate.title || message(lang, 'untitled')}</span>
          </button>
        ))}
      <button
        type="button"
        role="menuitem"
        onClick={() => {
          onClose();
          onNewBook();
        }}
      >
        <Plus size={14} /> {message(lang, 'newBook')}
      </button>
    </div>
  );
}

/** The add button and its menu; a press anywhere outside the two closes the menu. */
function AddMenu({ lang, scenes }: { lang: string; scenes: boolean }) {
  const [open, setOpen] = useState(false);
  const buttonRef = useRef<HTMLButtonElement>(null);
  const menuRef = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const onPress = (event: MouseEvent) => {
      const target = event.target as Node;
      if (!buttonRef.current?.contains(target) && !menuRef.current?.contains(target)) setOpen(false);
    };
    document.addEventListener('mousedown', onPress);
    return () => document.removeEventListener('mousedown', onPress);
  }, [open]);
  const add = (kind: 'part' | 'chapter' | 'scene') => {
    setOpen(false);
    store().addItem(kind);
  };
  const label = message(lang, 'add');
  return (
    <>
      <button
        ref={buttonRef}
        type="button"
        className="icon"
        title={label}
        aria-label={label}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      >
        <Plus />
      </button>
      {open && (
        <div ref={menuRef} className="addmenu" role="menu">
          <button type="button" role="menuitem" onClick={() => add('part')}>
            <FolderPlus size={15} /> {message(lang, 'addPart')}
          </button>
          <button type="button" role="menuitem" onClick={() => add('chapter')}>
            <FilePlusCorner size={15} /> {message(lang, 'addChapter')}
          </button>
          {scenes && (
            <button type="button" role="menuitem" onClick={() => add('scene')}>
              <FilePlusCorner size={15} /> {message(lang, 'addScene')}
            </button>
          )}
        </div>
      )}
    </>
  );
}

/**
 * The search field. Drawn apart from the tree: the input would otherwise be written to on every
 * render of the tree, that is on every keystroke in the editor.
 */
const SearchField = memo(function SearchField(props: {
  label: string;
  clear: string;
  field: string;
  setField(field: string): void;
}) {
  const { label, clear, field, setField } = props;
  return (
    <label className="search">
      <Search />
      <input
        type="text"
        value={field}
        placeholder={label}
        aria-label={label}
        onChange={(event) => setField(event.target.value)}
      />
      {field !== '' && (
        <button type="button" className="icon" aria-label={clear} onClick={() => setField('')}>
          <X />
        </button>
      )}
    </label>
  );
});
