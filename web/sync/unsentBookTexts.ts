// What the writer is told of a book a sync could not send: which book, and why, under the status of
// the sync that tried (the account icon and dialog, the Drive card). `{book}` is the book's title,
// `{reason}` one of the reasons, `{status}` the status the book was refused with.
import { message, pickStringTable, type UiLanguageCode } from '../i18n';
import { useLibrary, type Book } from '../store';
import type { UnsentBook, UnsentBooks, UnsentReason } from './unsentBooks';

export interface UnsentBookTexts {
  /** A book the account sync could not send. */
  account: string;
  /** A book the Drive sync could not copy. */
  drive: string;
  reasons: Record<UnsentReason, string>;
}

export const unsentBookTexts: Record<UiLanguageCode, UnsentBookTexts> = {
  tr: {
    account: '“{book}” hesabınıza gönderilemedi. {reason} Yeniden denenecek.',
    drive: '“{book}” Google Drive’a kopyalanamadı. {reason} Yeniden denenecek.',
    reasons: {
      timed_out: 'Bağlantı, kitap tamamen gitmeden durdu.',
      unreachable: 'Bağlantı kurulamadı.',
      refused: 'İstek reddedildi (hata {status}).',
      unreadable: 'Gelen yanıt okunamadı.',
    },
  },
  en: {
    account: '“{book}” could not be sent to your account. {reason} It will be tried again.',
    drive: '“{book}” could not be copied to Google Drive. {reason} It will be tried again.',
    reasons: {
      timed_out: 'The connection stopped before the book was through.',
      unreachable: 'No connection could be made.',
      refused: 'It was refused (error {status}).',
      unreadable: 'The answer could not be read.',
    },
  },
  ar: {
    account: 'تعذّر إرسال «{book}» إلى حسابك. {reason} ستُعاد المحاولة.',
    drive: 'تعذّر نسخ «{book}» إلى Google Drive. {reason} ستُعاد المحاولة.',
    reasons: {
      timed_out: 'توقّف الاتصال قبل أن يكتمل إرسال الكتاب.',
      unreachable: 'تعذّر إنشاء اتصال.',
      refused: 'رُفض الطلب (الخطأ {status}).',
      unreadable: 'تعذّرت قراءة الرد.',
    },
  },
  ota: {
    account: '«{book}» حسابڭزه گوندریله‌مدی. {reason} یڭیدن دنه‌نه‌جك.',
    drive: '«{book}» Google Drive’ه قوپیاله‌نه‌مدی. {reason} یڭیدن دنه‌نه‌جك.',
    reasons: {
      timed_out: 'باغلانتی، كتاب تماماً گیتمه‌دن دوردی.',
      unreachable: 'باغلانتی قوریلامادی.',
      refused: 'ایستك رد ایدیلدی (خطا {status}).',
      unreadable: 'گلن جواب اوقونامادی.',
    },
  },
  ku: {
    account: '“{book}” nehat şandin bo hesabê te. {reason} Dê dîsa were ceribandin.',
    drive: '“{book}” nehat kopîkirin bo Google Drive. {reason} Dê dîsa were ceribandin.',
    reasons: {
      timed_out: 'Girêdan rawestiya berî ku pirtûk bi tevahî biçe.',
      unreachable: 'Girêdan nehat çêkirin.',
      refused: 'Hat redkirin (çewtî {status}).',
      unreadable: 'Bersiv nehat xwendin.',
    },
  },
  de: {
    account: '„{book}“ konnte nicht an dein Konto gesendet werden. {reason} Es wird erneut versucht.',
    drive: '„{book}“ konnte nicht zu Google Drive kopiert werden. {reason} Es wird erneut versucht.',
    reasons: {
      timed_out: 'Die Verbindung stockte, bevor das Buch vollständig übertragen war.',
      unreachable: 'Es konnte keine Verbindung hergestellt werden.',
      refused: 'Es wurde abgelehnt (Fehler {status}).',
      unreadable: 'Die Antwort konnte nicht gelesen werden.',
    },
  },
  fr: {
    account: '« {book} » n’a pas pu être envoyé à votre compte. {reason} Une nouvelle tentative aura lieu.',
    drive: '« {book} » n’a pas pu être copié dans Google Drive. {reason} Une nouvelle tentative aura lieu.',
    reasons: {
      timed_out: 'La connexion s’est arrêtée avant la fin de l’envoi du livre.',
      unreachable: 'Aucune connexion n’a pu être établie.',
      refused: 'L’envoi a été refusé (erreur {status}).',
      unreadable: 'La réponse n’a pas pu être lue.',
    },
  },
  ru: {
    account: '«{book}» не удалось отправить в вашу учётную запись. {reason} Попытка будет повторена.',
    drive: '«{book}» не удалось скопировать в Google Диск. {reason} Попытка будет повторена.',
    reasons: {
      timed_out: 'Соединение остановилось, прежде чем книга была передана целиком.',
      unreachable: 'Не удалось установить соединение.',
      refused: 'Отправка отклонена (ошибка {status}).',
      unreadable: 'Не удалось прочитать ответ.',
    },
  },
  ja: {
    account: '「{book}」をアカウントに送信できませんでした。{reason}もう一度試します。',
    drive: '「{book}」を Google ドライブにコピーできませんでした。{reason}もう一度試します。',
    reasons: {
      timed_out: '本をすべて送り終える前に接続が止まりました。',
      unreachable: '接続できませんでした。',
      refused: '拒否されました（エラー {status}）。',
      unreadable: '応答を読み取れませんでした。',
    },
  },
};

/**
 * One line per book of the library that `sync` could not send, naming it and saying why. A book
 * gone from the library meanwhile is not named: there is nothing left to send.
 */
export function unsentBookLines(
  lang: string,
  sync: 'account' | 'drive',
  unsent: readonly UnsentBook[],
  books: readonly Book[],
): string[] {
  const texts = unsentBookTexts[pickStringTable(lang, unsentBookTexts)];
  const lines: string[] = [];
  for (const entry of unsent) {
    const book = books.find((candidate) => candidate.id === entry.bookId);
    if (!book) continue;
    const title = book.title.trim() || message(lang, 'untitledBook');
    const reason = texts.reasons[entry.reason].replace('{status}', String(entry.status ?? ''));
    // One pass of replacement, so that a title holding "{reason}" stays as it is.
    lines.push(texts[sync].replace(/\{book\}|\{reason\}/g, (key) => (key === '{book}' ? title : reason)));
  }
  return lines;
}

const NONE: UnsentBook[] = [];
const NO_LINES: string[] = [];

/**
 * The lines of `unsent` for the library shown now, while `shown` (signed in, or connected to
 * Drive): another owner's books are never named.
 */
export function useUnsentBookLines(
  lang: string,
  sync: 'account' | 'drive',
  unsent: UnsentBooks,
  shown: boolean,
): string[] {
  const owner = useLibrary((state) => state.owner);
  const books = useLibrary((state) => state.books);
  const entries = unsent.store((state) => (state.owner === owner ? state.books : NONE));
  return shown && entries.length > 0 ? unsentBookLines(lang, sync, entries, books) : NO_LINES;
}
