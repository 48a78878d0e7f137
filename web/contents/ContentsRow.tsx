import {
  Bookmark,
  ChevronDown,
  ChevronRight,
  FileText,
  ListIndentDecrease,
  ListIndentIncrease,
  Pencil,
  Volume2,
  X,
} from 'lucide-react';
import {
  memo,
  useCallback,
  useSyncExternalStore,
  type DragEvent,
  type KeyboardEvent,
  type MouseEvent,
  type ReactNode,
} from 'react';
import { displayTitle, type BookItem } from '../store';
import type { RowKind, RowWordCounts } from './contentsModel';

/**
 * What a row asks of the tree. The tree hands every row the same object, whose functions read the
 * tree's current state, so a row's properties change only when that row has to look different.
 */
export interface RowActions {
  pick(item: BookItem): void;
  fold(id: string): void;
  setLevel(id: string, scene: boolean): void;
  rename(item: BookItem): void;
  trash(id: string): void;
  accept(id: string): void;
  dragStart(id: string): void;
  dragEnd(): void;
  dragOver(id: string): void;
  drop(id: string): void;
}

/** The catalogue texts a row shows. */
export const rowTextKeys = [
  'newPart',
  'untitledScene',
  'untitled',
  'conflictHint',
  'conflictCopy',
  'bookmarkGo',
  'audio',
  'toChapter',
  'toScene',
  'rename',
  'del',
] as const;
export type RowTexts = Readonly<Record<(typeof rowTextKeys)[number], string>>;

export interface ContentsRowProps {
  /** Where the row's word count comes from: the store's copy of its item. */
  counts: RowWordCounts;
  /** The item as the tree last drew it: its text may be older than the store's (see `keepOutline`). */
  item: BookItem;
  kind: RowKind;
  t: RowTexts;
  actions: RowActions;
  /** 0 to 2; depth classes are left off while the search field holds text. */
  depth: number;
  searching: boolean;
  number?: number;
  hasChildren: boolean;
  collapsed: boolean;
  active: boolean;
  over: boolean;
  marked: boolean;
  /** The level button: only books whose genre has scenes. */
  levels: boolean;
}

function rowClass(props: ContentsRowProps): string {
  const names = ['row', props.kind === 'part' ? 'part' : 'chapter'];
  if (props.kind === 'scene') names.push('scene');
  if (!props.searching && props.depth === 1) names.push('in');
  if (!props.searching && props.depth === 2) names.push('in2');
  if (props.active) names.push('active');
  if (props.over) names.push('over');
  return names.join(' ');
}

function fallbackKey(kind: RowKind) {
  if (kind === 'part') return 'newPart' as const;
  if (kind === 'scene') return 'untitledScene' as const;
  return 'untitled' as const;
}

/**
 * One row of the main list. Memoised: the tree hands it the same item object while only the text
 * changes, so typing draws only the row's word count.
 */
export const ContentsRow = memo(function ContentsRow(props: ContentsRowProps) {
  const { item, kind, t, actions } = props;
  const isPart = kind === 'part';
  const foldable = isPart || props.hasChildren;
  const stop = (event: MouseEvent) => event.stopPropagation();
  const press = () => (isPart ? actions.fold(item.id) : actions.pick(item));
  const draggable = !props.searching;
  const drag = draggable
    ? {
        draggable: true,
        onDragStart: (event: DragEvent) => {
          event.dataTransfer.effectAllowed = 'move';
          event.dataTransfer.setData('text/plain', item.id);
          actions.dragStart(item.id);
        },
        onDragEnd: () => actions.dragEnd(),
        onDragOver: (event: DragEvent) => {
          event.preventDefault();
          event.stopPropagation();
          actions.dragOver(item.id);
        },
        onDrop: (event: DragEvent) => {
          event.preventDefault();
          event.stopPropagation();
          actions.drop(item.id);
        },
      }
    : {};
  return (
    <div
      className={rowClass(props)}
      data-id={item.id}
      role="button"
      tabIndex={0}
      aria-current={props.active ? 'page' : undefined}
      aria-expanded={foldable ? !props.collapsed : undefined}
      onClick={press}
      onKeyDown={(event: KeyboardEvent) => {
        if (event.target === event.currentTarget && (event.key === 'Enter' || event.key === ' ')) {
          event.preventDefault();
          press();
        }
      }}
      {...drag}
    >
      {foldable ? (
        <button
          type="button"
          tabIndex={-1}
          aria-hidden="true"
          onClick={(event) => {
            stop(event);
            actions.fold(item.id);
          }}
        >
          {props.collapsed ? <ChevronRight size={15} /> : <ChevronDown size={15} />}
        </button>
      ) : (
        <FileText />
      )}
      {props.number !== undefined && <span className="num">{props.number}</span>}
      <span className="name">{displayTitle(item, t[fallbackKey(kind)])}</span>
      {kind === 'conflict' && (
        <button
          type="button"
          className="badge"
          title={t.conflictHint}
          onClick={(event) => {
            stop(event);
            actions.accept(item.id);
          }}
        >
          {t.conflictCopy} ✓
        </button>
      )}
      {props.marked && <Bookmark className="mark" role="img" aria-label={t.bookmarkGo} />}
      {item.audio && <Volume2 size={13} role="img" aria-label={t.audio} />}
      {!isPart && <RowWords counts={props.counts} item={item} />}
      <span className="acts" onClick={stop}>
        {!isPart && props.levels && (
          <RowButton
            label={t[kind === 'scene' ? 'toChapter' : 'toScene']}
            onClick={() => actions.setLevel(item.id, kind !== 'scene')}
          >
            {kind === 'scene' ? <ListIndentDecrease /> : <ListIndentIncrease />}
          </RowButton>
        )}
        {isPart && (
          <RowButton label={t.rename} onClick={() => actions.rename(item)}>
            <Pencil />
          </RowButton>
        )}
        <RowButton label={t.del} onClick={() => actions.trash(item.id)}>
          <X />
        </RowButton>
      </span>
    </div>
  );
});

/**
 * A row's word count. It follows the store by itself, so a keystroke draws this one number again
 * and not the tree or the row around it.
 */
function RowWords({ counts, item }: { counts: RowWordCounts; item: BookItem }) {
  const id = item.id;
  const subscribe = useCallback((listener: () => void) => counts.subscribe(id, listener), [counts, id]);
  const words = useSyncExternalStore(subscribe, () => counts.words(item));
  return <small>{words}</small>;
}

function RowButton({ label, onClick, children }: { label: string; onClick(): void; children: ReactNode }) {
  return (
    <button type="button" className="icon" title={label} aria-label={label} onClick={onClick}>
      {children}
    </button>
  );
}
