import { message } from '../i18n';
import { bookWords as sumBookWords } from '../library';
import { itemWords, useLibrary, type Book, type BookItem } from '../store';
import { goalFromAnswer, goalPercent, readMinutes } from './panelModel';
import { formatNumber } from '../frame';

export interface GoalTabProps {
  item: BookItem;
  book: Book;
  lang: string;
}

/** Today's words against the daily goal, and the book's figures. */
export function GoalTab({ item, book, lang }: GoalTabProps) {
  // A sum of the counts remembered with each item; worked out only while this tab is shown.
  const bookWords = sumBookWords(book);
  const today = useLibrary((state) => state.daily.words);
  const goal = useLibrary((state) => state.settings.dailyGoal);
  const setSettings = useLibrary((state) => state.setSettings);
  const percent = goalPercent(today, goal);
  const askGoal = () => {
    const next = goalFromAnswer(window.prompt(message(lang, 'goal'), String(goal)));
    if (next !== null) setSettings({ dailyGoal: next });
  };
  return (
    <>
      <div className="card">
        <div>
          <span>{message(lang, 'wordsToday')}</span>
          <span>
            {today} / {goal}
          </span>
        </div>
        <div
          className="bar"
          role="progressbar"
          aria-label={message(lang, 'wordsToday')}
          aria-valuemin={0}
          aria-valuemax={100}
          aria-valuenow={percent}
          aria-valuetext={`${today} / ${goal}`}
        >
          <div style={{ width: `${percent}%` }} />
        </div>
        <button type="button" className="btn" onClick={askGoal}>
          {message(lang, 'goal')}
        </button>
      </div>
      <div className="card">
        <div>
          <span>{message(lang, 'chapterWords')}</span>
          <span>{formatNumber(itemWords(item), lang)}</span>
        </div>
        <div>
          <span>{message(lang, 'bookWords')}</span>
          <span>{formatNumber(bookWords, lang)}</span>
        </div>
        <div>
          <span>{message(lang, 'readTime')}</span>
          <span>
            {formatNumber(readMinutes(bookWords), lang)} {message(lang, 'min')}
          </span>
        </div>
      </div>
    </>
  );
}
