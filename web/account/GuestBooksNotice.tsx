// Not through the frame's face: the notice's chunk brings it, not the entry script.
import { Name, NamedText } from '../frame/NamedText';
import { message } from '../i18n';
import { dismissGuestBookKept, useGuestBooksKept, useLibrary } from '../store';
import { syncNoticeText } from './syncNoticeTexts';

/**
 * Tells the writer where a book went that the switch to the account's library took away while they
 * had it in hand: it stays in this device's guest library, which signing out brings back.
 */
export function GuestBooksNotice({ lang }: { lang: string }) {
  const owner = useLibrary((state) => state.owner);
  const kept = useGuestBooksKept();
  if (kept.owner !== owner) return null;
  const t = syncNoticeText(lang);
  return kept.books.map((book) => (
    <div className="card" role="status" key={book.id}>
      <span>
        <NamedText
          text={t.guestBookKept}
          slot="{book}"
          name={<Name>{book.title || message(lang, 'untitled')}</Name>}
        />
      </span>
      <button type="button" className="btn" onClick={() => dismissGuestBookKept(book.id)}>
        {message(lang, 'close')}
      </button>
    </div>
  ));
}
