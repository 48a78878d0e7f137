import type { CSSProperties } from 'react';
import { sampleBooks } from '../templates';
import { openSampleCopy } from './openSampleCopy';
import { libraryText } from './libraryTexts';
import { SampleArt } from './SampleArt';

/**
 * The sample books. Unfolded while the shelf has no live books, so a first visit sees something to
 * open; folded once the writer has books of their own, though it can be unfolded at any time.
 */
/** The letters of a title's longest word, by which its cover sizes the title to keep every word whole. */
function longestWord(title: string): number {
  return Math.max(1, ...title.split(/\s+/).map((word) => [...word].length));
}

export function SampleShelf({ lang, hasBooks }: { lang: string; hasBooks: boolean }) {
  const t = libraryText(lang);
  return (
    <details className="sample-library" open={!hasBooks}>
      <summary className="section-heading">
        <h2>{t.examples}</h2>
        <p className="muted">{t.exampleIntro}</p>
      </summary>
      <div className="sample-grid">
        {sampleBooks.map((sample, position) => (
          <article key={sample.id} className={`sample-book sample-${position}`}>
            <button
              type="button"
              className="sample-open"
              aria-label={`${t.copy}: ${sample.title}`}
              onClick={() => openSampleCopy(sample)}
            >
              <div className="sample-cover">
                <span className="sample-kind">{t.sample}</span>
                {/* Sample books are always Turkish, whatever the page's language. */}
                <strong
                  lang="tr"
                  dir="auto"
                  style={{ '--title-word': longestWord(sample.title) } as CSSProperties}
                >
                  {sample.title}
                </strong>
                <SampleArt position={position} id={sample.id} />
                <small lang="tr" dir="auto">
                  {sample.author}
                </small>
              </div>
              <span className="sample-cta">{t.copy}</span>
            </button>
            <p className="sample-credit">
              {sample.author}
              {sample.source && (
                <>
                  {' · '}
                  <a href={sample.source} target="_blank" rel="noopener noreferrer">
                    {t.source}
                  </a>
                </>
              )}
            </p>
          </article>
        ))}
      </div>
    </details>
  );
}
