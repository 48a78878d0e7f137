import type { EditorView } from '@codemirror/view';
import { useCallback, useEffect, useRef, useState, type RefObject } from 'react';
import { bookLanguage, message, resolveBookLanguage } from '../i18n';
import type { Book } from '../store';

const DICTATION_TOAST_MS = 4_000;

/** Speech input as the dictation module offers it. */
export interface DictationApi {
  canDictate(): boolean;
  startDictation(
    locale: string,
    onFinal: (text: string) => void,
    onEnd: (reason?: string) => void,
  ): () => void;
  insertDictation(view: EditorView, text: string, punctuation: string | undefined, locale: string): void;
}

/**
 * The dictation toggle of the writing view. Final transcripts go into whichever editor view is
 * current when they arrive, so after a chapter switch the words land in the new chapter.
 */
export function useDictation(
  api: DictationApi | null,
  book: Book | undefined,
  lang: string,
  viewRef: RefObject<EditorView | null>,
  toast: (text: string, ms: number) => void,
): { dictating: boolean; toggleDictation(): void } {
  const [dictating, setDictating] = useState(false);
  const stopRef = useRef<(() => void) | null>(null);

  const toggleDictation = useCallback(() => {
    if (stopRef.current) {
      stopRef.current();
      return;
    }
    if (!api?.canDictate()) {
      toast(message(lang, 'dictateUnsupported'), DICTATION_TOAST_MS);
      return;
    }
    const code = book ? resolveBookLanguage(book, lang) : lang;
    const locale = bookLanguage(code).speech;
    if (!locale) {
      toast(message(lang, 'dictateLangUnsupported'), DICTATION_TOAST_MS);
      return;
    }
    const punctuation = code === 'tr' || code === 'en' ? code : undefined;
    viewRef.current?.focus();
    setDictating(true);
    stopRef.current = api.startDictation(
      locale,
      (text) => {
        if (viewRef.current) api.insertDictation(viewRef.current, text, punctuation, locale);
      },
      (reason) => {
        stopRef.current = null;
        setDictating(false);
        if (reason === 'denied') toast(message(lang, 'dictateDenied'), DICTATION_TOAST_MS);
      },
    );
  }, [api, book, lang, viewRef, toast]);

  // Leaving the writing view (for the library page, or because it is torn down) ends the run: no
  // editor remains to take the words, and the microphone must not stay open for nothing. The run's
  // end clears the button, so a writer who comes back finds it idle.
  useEffect(() => () => stopRef.current?.(), []);

  return { dictating, toggleDictation };
}
