// Not through the frame's face: the notice's chunk brings it, not the entry script.
import { Name, NamedText } from '../frame/NamedText';
import { message } from '../i18n';
import { dismissGuestBookKept, useGuestBooksKept, useLibrary } from '../store';
import { accountBooksLeftNow, dismissAccountBookLeft, useAccountBooksLeft } from '../sync/account';
import { syncNoticeText } from './syncNoticeTexts';

/**
 * Tells the writer where a book went that a switch of libraries took away while they had it in
 * hand: a guest book stays in this device's guest library, which signing out brings back; the open
 * book of an account the sync found no longer signed in stays in that account's library, which
 * signing in again brings back.
 */
export function GuestBooksNotice({ lang }: { lang: string }) {
  const owner = useLibrary((state) => state.owner);
  const kept = useGuestBooksKept();
  const left = useAccountBooksLeft((state) => accountBooksLeftNow(state, owner));
  const t = syncNoticeText(lang);
  const title = (book: { title: string }) => book.title || message(lang, 'untitled');
  const notices = [
    ...(kept.owner === owner
      ? kept.books.map((book) => ({
          key: 'guest:' + book.id,
          text: t.guestBookKept,
          name: title(book),
          close: () => dismissGuestBookKept(book.id),
        }))
      : []),
    ...left.map((book) => ({
      key: 'account:' + book.id,
      text: t.accountBookLeft,
      name: title(book),
      close: () => dismissAccountBookLeft(book.id),
    })),
  ];
  return notices.map((notice) => (
    <div className="card" role="status" key={notice.key}>
      <span>
        <NamedText text={notice.text} slot="{book}" name={<Name>{notice.name}</Name>} />
      </span>
      <button type="button" className="btn" onClick={notice.close}>
        {message(lang, 'close')}
      </button>
    </div>
  ));
}
