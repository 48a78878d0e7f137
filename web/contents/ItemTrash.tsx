import { RotateCcw, Trash, X } from 'lucide-react';
import { memo, useState } from 'react';
import { displayTitle, isTrashed, useLibrary, type BookItem } from '../store';
import { EmptyTrashButton } from '../frame';
import { useMessages } from './useMessages';

export interface ItemTrashProps {
  /** The book's items. */
  items: BookItem[];
  lang: string;
}

/**
 * The book's trashed parts and chapters at the foot of the sidebar: the way back from a trash
 * button that never asks. Starts folded; only emptying it asks first. Memoised on the items, which
 * the tree keeps while only texts change.
 */
export const ItemTrash = memo(function ItemTrash({ items, lang }: ItemTrashProps) {
  const [open, setOpen] = useState(false);
  const restoreItem = useLibrary((state) => state.restoreItem);
  const purgeItem = useLibrary((state) => state.purgeItem);
  const emptyItemTrash = useLibrary((state) => state.emptyItemTrash);
  // Memoised on the items and the language, so it reads its texts through the hook that draws it
  // again when the language's pack arrives.
  const t = useMessages(lang, trashTextKeys);
  const trashed = items.filter(isTrashed);
  if (trashed.length === 0) return null;
  const untrash = t.untrash;
  const forever = t.deleteForever;
  return (
    <div className="sb-trash">
      <button type="button" className="sb-trash-head" aria-expanded={open} onClick={() => setOpen(!open)}>
        <Trash />
        {t.trash} ({trashed.length})
      </button>
      {open && (
        <>
          {trashed.map((item) => (
            <div key={item.id} className="trow">
              <span>{displayTitle(item, item.kind === 'part' ? t.newPart : t.untitled)}</span>
              <button
                type="button"
                className="icon"
                title={untrash}
                aria-label={untrash}
                onClick={() => restoreItem(item.id)}
              >
                <RotateCcw />
              </button>
              <button
                type="button"
                className="icon"
                title={forever}
                aria-label={forever}
                onClick={() => purgeItem(item.id)}
              >
                <X />
              </button>
            </div>
          ))}
          <EmptyTrashButton lang={lang} onConfirm={emptyItemTrash} />
        </>
      )}
    </div>
  );
});

const trashTextKeys = ['untrash', 'deleteForever', 'trash', 'newPart', 'untitled'] as const;
