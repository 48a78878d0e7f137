// The editor of one chapter's body: CodeMirror set up for Markdown with the
// live preview, media widgets, writing modes and the book's language. It is
// handed the text once and hands every change back as the whole text; only a
// new `docId` starts a fresh editing run. Text that changed elsewhere while it
// runs (another page of the library) comes in through `follow` as an edit.
import { defaultKeymap, history, historyKeymap } from '@codemirror/commands';
import {
  type ChangeSet,
  Compartment,
  EditorSelection,
  EditorState,
  type Text,
  type Transaction,
} from '@codemirror/state';
import { EditorView, keymap, placeholder } from '@codemirror/view';
import { useEffect, useLayoutEffect, useRef, useState, type MouseEvent } from 'react';
import { editWindow, type TextEdit } from '../store';
import { toggleWrap } from './commands';
import { docText } from './docText';
import { moveToLineEnd, moveToLineStart, selectToLineEnd, selectToLineStart } from './lineBoundary';
import {
  contentAttributes,
  guideTagMarks,
  highlightStyle,
  livePreview,
  markdownSupport,
  mediaPreview,
  visibleHighlighting,
} from './markdown';
import { takeOutsideText } from './outsideText';
import { caretHeld } from './caretHeld';
import { firstKeyApart } from './keyApart';
import { focusMode, typewriterMode } from './writingModes';

export interface EditorProps {
  /** Identity of one editing run; a new value recreates the editor. */
  docId: string;
  /** The starting text (taken at creation only). */
  value: string;
  focus: boolean;
  typewriter: boolean;
  /**
   * Called with the whole text after every change of the text, and with where it changed, so that
   * work on a long chapter can look at the changed stretch only.
   */
  onChange: (text: string, edit?: TextEdit) => void;
  /** The editor view after creation, null at teardown. */
  onView: (view: EditorView | null) => void;
  /** Screen position of the start of a non-empty selection while focused, else null. */
  onSelect?: (at: { x: number; y: number } | null) => void;
  /** Placeholder while the text is empty (taken at creation only). */
  hint: string;
  /** Writing-language code of the chapter's book. */
  bookLang: string;
  /** Character offset for the cursor at creation. */
  at?: number;
  /**
   * Whether the editor takes the keyboard's focus at creation (taken at creation only; it does when
   * not given). One that only stands in for a chapter that went away leaves the keys alone until the
   * writer places the cursor.
   */
  takeFocus?: boolean;
  /**
   * Whether the writer's first key, typed at the cursor placed at creation, is kept apart by a space
   * from the word before it (taken at creation only): so is it in a page opened again after its
   * process ended, where the word before the cursor is not the one the writer was typing.
   */
  keyApart?: boolean;
  /**
   * Whether the caret placed at creation stays there until the writer moves it (taken at creation
   * only): so it does in a page opened again after its process ended, where the writer types on
   * without knowing that the page was replaced, and only the writer's own acts may move it.
   */
  holdCaret?: boolean;
  /**
   * Taken at creation: called with a function that brings a text changed outside the editor into
   * it as an edit; returns the function that stops the following.
   */
  follow?: (take: (text: string) => void) => () => void;
}

// The wrap keys come first, so the default keymap's own Mod-i (select the
// enclosing syntax node) never runs; so do Home and End, which go by the
// text's order where the default keymap's go by the screen's.
const editorKeys = keymap.of([
  { key: 'Mod-b', run: (view) => toggleWrap(view, '**') },
  { key: 'Mod-i', run: (view) => toggleWrap(view, '*') },
  { key: 'Home', run: moveToLineStart, shift: selectToLineStart, preventDefault: true },
  { key: 'End', run: moveToLineEnd, shift: selectToLineEnd, preventDefault: true },
  ...defaultKeymap,
  ...historyKeymap,
]);

/**
 * The one stretch of the old text, and of the new, that holds every change of a change set, with
 * the two texts around it read from the editor's lines.
 */
export function changedStretch(changes: ChangeSet, oldDoc: Text, newDoc: Text): TextEdit | undefined {
  let stretch: { from: number; toOld: number; toNew: number } | undefined;
  changes.iterChangedRanges((fromA, toA, _fromB, toB) => {
    stretch = { from: stretch ? stretch.from : fromA, toOld: toA, toNew: toB };
  });
  if (!stretch) return undefined;
  const { from, toOld, toNew } = stretch;
  return {
    from,
    toOld,
    toNew,
    before: oldDoc.sliceString(...editWindow(oldDoc.length, from, toOld)),
    after: newDoc.sliceString(...editWindow(newDoc.length, from, toNew)),
  };
}

/**
 * The text a failed update would have produced, handed on as if the editor had taken it: the
 * input (a paste, say) then reaches the store and is saved instead of silently vanishing while the
 * status line still says "Saved".
 */
export function keepFailedInput(transactions: readonly Transaction[], onChange: (text: string) => void) {
  const last = transactions[transactions.length - 1];
  if (!last || !transactions.some((tr) => tr.docChanged)) return;
  let text: string;
  try {
    text = last.newDoc.toString();
  } catch {
    return;
  }
  onChange(text);
}

export function Editor(props: EditorProps) {
  const hostRef = useRef<HTMLDivElement>(null);
  const viewRef = useRef<EditorView | null>(null);
  const propsRef = useRef(props);
  const slots = useRef({ focus: new Compartment(), typewriter: new Compartment(), lang: new Compartment() });
  // What each slot holds in the running editor, so only a real change reconfigures it.
  const applied = useRef({ focus: props.focus, typewriter: props.typewriter, bookLang: props.bookLang });

  // Callbacks are always the latest ones; creation-only props are read from here too.
  useLayoutEffect(() => {
    propsRef.current = props;
  });

  // A failure inside the editor's own event handling never reaches React by itself; kept here, it
  // is thrown on the next render so the surrounding error boundary can take over.
  const [failure, setFailure] = useState<{ error: unknown } | null>(null);
  if (failure) throw failure.error;

  const { docId, focus, typewriter, bookLang } = props;

  useEffect(() => {
    const host = hostRef.current;
    if (!host) return;
    const initial = propsRef.current;
    const { focus: focusSlot, typewriter: typewriterSlot, lang: langSlot } = slots.current;
    applied.current = { focus: initial.focus, typewriter: initial.typewriter, bookLang: initial.bookLang };

    // The last text handed out or taken in: the text the store holds for this chapter while nothing
    // changed it elsewhere, so that following costs nothing per keystroke.
    let known = initial.value;
    // Set while the editor hands its own change to the store: the store then tells its followers of
    // the very text the editor holds. Comparing the two would not be free: WebKit's engine copies a
    // text joined from pieces into one before it compares it, 10 MB on every key in a long chapter.
    let handing = false;
    const updateListener = EditorView.updateListener.of((update) => {
      const current = propsRef.current;
      if (update.docChanged) {
        known = docText(update.state.doc);
        handing = true;
        try {
          current.onChange(known, changedStretch(update.changes, update.startState.doc, update.state.doc));
        } finally {
          handing = false;
        }
      }
      const onSelect = current.onSelect;
      if (onSelect && (update.selectionSet || update.docChanged || update.focusChanged)) {
        const range = update.state.selection.main;
        const coords = !range.empty && update.view.hasFocus ? update.view.coordsAtPos(range.from) : null;
        onSelect(coords ? { x: coords.left, y: coords.top } : null);
      }
    });

    // The cursor stands where it belongs before the editor takes the keyboard, so that no key and
    // no report of the focus ever meets it anywhere else.
    const at =
      initial.at !== undefined && initial.at >= 0 && initial.at <= initial.value.length ? initial.at : null;
    const state = EditorState.create({
      doc: initial.value,
      selection: at === null ? undefined : EditorSelection.cursor(at),
      extensions: [
        history(),
        editorKeys,
        markdownSupport,
        placeholder(initial.hint),
        visibleHighlighting(highlightStyle),
        guideTagMarks,
        livePreview,
        mediaPreview,
        focusSlot.of(initial.focus ? focusMode : []),
        typewriterSlot.of(initial.typewriter ? typewriterMode : []),
        EditorView.lineWrapping,
        langSlot.of(contentAttributes(initial.bookLang)),
        updateListener,
        initial.keyApart ? firstKeyApart() : [],
        initial.holdCaret ? caretHeld() : [],
      ],
    });
    const view = new EditorView({
      state,
      parent: host,
      dispatchTransactions: (transactions, target) => {
        try {
          target.update(transactions);
        } catch (error) {
          keepFailedInput(transactions, (text) => propsRef.current.onChange(text));
          setFailure({ error });
        }
      },
    });
    viewRef.current = view;
    initial.onView(view);
    if (initial.takeFocus !== false) view.focus();
    if (at !== null) view.dispatch({ effects: EditorView.scrollIntoView(at, { y: 'center' }) });

    // The bubble toolbar stands over the selection's start: when the text scrolls, it moves along
    // (once per frame), and it goes when that start leaves the editor's visible area.
    let frame = 0;
    const onScroll = () => {
      if (!propsRef.current.onSelect) return;
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(() => {
        const onSelect = propsRef.current.onSelect;
        const range = view.state.selection.main;
        if (!onSelect || range.empty || !view.hasFocus) return;
        const coords = view.coordsAtPos(range.from);
        const shown = view.scrollDOM.getBoundingClientRect();
        const visible = coords && coords.top >= shown.top && coords.bottom <= shown.bottom;
        onSelect(visible ? { x: coords.left, y: coords.top } : null);
      });
    };
    document.addEventListener('scroll', onScroll, true);

    const stopFollowing = initial.follow?.((text) => {
      if (handing || text === known) return;
      takeOutsideText(view, text);
      known = text;
    });

    return () => {
      stopFollowing?.();
      document.removeEventListener('scroll', onScroll, true);
      cancelAnimationFrame(frame);
      propsRef.current.onView(null);
      view.destroy();
      viewRef.current = null;
    };
  }, [docId]);

  useEffect(() => {
    const view = viewRef.current;
    if (!view) return;
    const effects = [];
    const now = applied.current;
    if (now.focus !== focus) effects.push(slots.current.focus.reconfigure(focus ? focusMode : []));
    if (now.typewriter !== typewriter) {
      effects.push(slots.current.typewriter.reconfigure(typewriter ? typewriterMode : []));
    }
    if (now.bookLang !== bookLang) effects.push(slots.current.lang.reconfigure(contentAttributes(bookLang)));
    applied.current = { focus, typewriter, bookLang };
    if (effects.length > 0) view.dispatch({ effects });
  }, [focus, typewriter, bookLang, docId]);

  // A press in the empty room below the text puts the cursor at the very end.
  const onMouseDown = (event: MouseEvent<HTMLDivElement>) => {
    const view = viewRef.current;
    if (!view || view.contentDOM.contains(event.target as Node)) return;
    if (event.clientY <= view.contentDOM.getBoundingClientRect().bottom - 2) return;
    event.preventDefault();
    view.focus();
    const end = view.state.doc.length;
    // A placing of the caret by the pointer, as a press in the text is: it also ends a reopened
    // page's hold on the caret.
    view.dispatch({
      selection: EditorSelection.cursor(end),
      scrollIntoView: true,
      userEvent: 'select.pointer',
    });
  };

  return <div className="editor-host" ref={hostRef} onMouseDown={onMouseDown} />;
}

export default Editor;
