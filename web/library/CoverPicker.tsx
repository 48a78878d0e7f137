import { ImagePlus } from 'lucide-react';
import { useRef } from 'react';
import { message } from '../i18n';
import { useLibrary, useMediaUrl, type Book } from '../store';

/**
 * Cover choice inside the details dialog. Changes go to the store at once, not with the form: a
 * picked or removed cover stays so even when the dialog is then closed without saving.
 */
export function CoverPicker({ book, lang }: { book: Book; lang: string }) {
  const inputRef = useRef<HTMLInputElement>(null);
  const { setCover, removeCover } = useLibrary.getState();
  const { url } = useMediaUrl(book.cover);
  return (
    <div className="coverpick">
      <div
        className={url ? 'thumb has-img' : 'thumb'}
        style={url ? { backgroundImage: `url("${url}")` } : undefined}
      >
        {!url && <ImagePlus aria-hidden="true" />}
      </div>
      <div className="coverpick-body">
        <h3>{message(lang, 'coverTitle')}</h3>
        <input
          ref={inputRef}
          type="file"
          accept="image/jpeg,image/png,image/webp"
          hidden
          onChange={(event) => {
            const file = event.target.files?.[0];
            // Reset first, so picking the same file again still reports a change.
            event.target.value = '';
            // A cover that cannot be stored leaves the old one; the dialog reports nothing.
            if (file) setCover(book.id, file).catch(() => undefined);
          }}
        />
        <button type="button" className="btn" onClick={() => inputRef.current?.click()}>
          {message(lang, book.cover ? 'replaceFile' : 'uploadCover')}
        </button>
        {book.cover && (
          <button type="button" className="btn" onClick={() => removeCover(book.id)}>
            {message(lang, 'removeFile')}
          </button>
        )}
        <p className="muted">{message(lang, 'coverHint')}</p>
      </div>
    </div>
  );
}
