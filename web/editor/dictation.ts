import type { EditorView } from '@codemirror/view';

// Speech to text into the open chapter. The engine's recogniser runs in continuous mode with final
// results only; its own pauses (silence, the service's time limits) end one listening stretch, and a
// new one starts shortly after, so a run lasts until the writer stops it or an error ends it.

/** Why a run ended: the microphone or service was refused, recognition failed, or (none) it was stopped. */
export type DictationEnd = 'denied' | 'error' | undefined;

const RESTART_DELAY_MS = 200;

/** The part of the engine's speech recognition that dictation uses. */
interface Recogniser {
  continuous: boolean;
  interimResults: boolean;
  lang: string;
  onresult: ((event: RecognitionResultEvent) => void) | null;
  onerror: ((event: { error: string }) => void) | null;
  onend: (() => void) | null;
  start(): void;
  stop(): void;
}

interface RecognitionResultEvent {
  resultIndex: number;
  results: ArrayLike<{ isFinal: boolean; 0: { transcript: string } }>;
}

type RecogniserConstructor = new () => Recogniser;

/** The engine's speech-recognition constructor, standard or prefixed, or none. */
export function speechRecognizer(): RecogniserConstructor | undefined {
  const scope = globalThis as Record<string, unknown>;
  const found = scope.SpeechRecognition ?? scope.webkitSpeechRecognition;
  return typeof found === 'function' ? (found as RecogniserConstructor) : undefined;
}

export function canDictate(): boolean {
  return speechRecognizer() !== undefined;
}

/**
 * Starts a dictation run in `locale`. Each final transcript goes to `onFinal`; `onEnd` is called once
 * when the run ends. Returns the function that stops the run.
 */
export function startDictation(
  locale: string,
  onFinal: (text: string) => void,
  onEnd: (reason: DictationEnd) => void,
): () => void {
  const Constructor = speechRecognizer();
  if (!Constructor) {
    onEnd('error');
    return () => undefined;
  }
  const recogniser = new Constructor();
  recogniser.continuous = true;
  recogniser.interimResults = false;
  recogniser.lang = locale;
  let active = true;
  const end = (reason: DictationEnd) => {
    active = false;
    onEnd(reason);
  };

  recogniser.onresult = (event) => {
    for (let i = event.resultIndex; i < event.results.length; i += 1) {
      const result = event.results[i];
      if (result?.isFinal) onFinal(result[0].transcript);
    }
  };
  recogniser.onerror = (event) => {
    if (!active) return;
    if (event.error === 'no-speech' || event.error === 'aborted') return;
    end(event.error === 'not-allowed' || event.error === 'service-not-allowed' ? 'denied' : 'error');
  };
  recogniser.onend = () => {
    if (!active) return;
    // The timer checks again: a stop between the end and the restart must win.
    setTimeout(() => {
      if (!active) return;
      try {
        recogniser.start();
      } catch {
        end(undefined);
      }
    }, RESTART_DELAY_MS);
  };

  try {
    recogniser.start();
  } catch {
    active = false;
    onEnd('error');
    return () => undefined;
  }
  return () => {
    if (!active) return;
    active = false;
    try {
      recogniser.stop();
    } catch {
      // Already stopped: the run is over either way.
    }
    onEnd(undefined);
  };
}

/** Spoken phrases and what they stand for; a phrase that contains a shorter one comes first. */
export const spokenPunctuation: Readonly<Record<'tr' | 'en', readonly (readonly [string, string])[]>> = {
  tr: [
    ['yeni paragraf', '\n\n'],
    ['yeni satır', '\n'],
    ['noktalı virgül', ';'],
    ['soru işareti', '?'],
    ['ünlem işareti', '!'],
    ['ünlem', '!'],
    ['iki nokta', ':'],
    ['üç nokta', '…'],
    ['nokta', '.'],
    ['virgül', ','],
  ],
  en: [
    ['new paragraph', '\n\n'],
    ['new line', '\n'],
    ['semicolon', ';'],
    ['question mark', '?'],
    ['exclamation mark', '!'],
    ['colon', ':'],
    ['ellipsis', '…'],
    ['period', '.'],
    ['comma', ','],
  ],
};

const patterns = Object.fromEntries(
  Object.entries(spokenPunctuation).map(([language, list]) => [
    language,
    list.map(
      ([phrase, mark]) => [new RegExp('\\s*(?:^|\\s)' + phrase + '(?=\\s|$|[.,!?])', 'giu'), mark] as const,
    ),
  ]),
) as Record<string, readonly (readonly [RegExp, string])[]>;

/** Replaces spoken punctuation words of `language` ("tr" or "en") by their marks. */
export function applySpokenPunctuation(text: string, language: string): string {
  const list = patterns[language];
  if (!list) return text;
  let out = text;
  for (const [pattern, mark] of list) out = out.replace(pattern, mark);
  return out.replace(/\n +/g, '\n');
}

const SENTENCE_END = /[.!?…]\s$/;
const NO_SPACE_BEFORE = /^[.,;:!?…\n]/;

/**
 * Inserts one final transcript at the cursor as a single, undoable change: spoken punctuation
 * applied, the first letter capitalised where a sentence begins (by the locale's case rules, so a
 * Turkish "i" becomes "İ"), and spaced against the text around it.
 */
export function insertDictation(
  view: EditorView,
  transcript: string,
  punctuation: string | undefined,
  locale: string,
): void {
  let text = transcript.trim();
  if (punctuation) text = applySpokenPunctuation(text, punctuation);
  if (text === '') return;
  const { from, to } = view.state.selection.main;
  const before = view.state.doc.sliceString(Math.max(0, from - 3), from);
  const sentenceStart = from === 0 || SENTENCE_END.test(before) || before.endsWith('\n');
  if (sentenceStart && /^\p{L}/u.test(text)) {
    const first = String.fromCodePoint(text.codePointAt(0)!);
    text = first.toLocaleUpperCase(locale) + text.slice(first.length);
  }
  if (from > 0 && !/\s$/.test(before) && !NO_SPACE_BEFORE.test(text)) text = ' ' + text;
  if (!text.endsWith('\n')) text += ' ';
  view.dispatch({
    changes: { from, to, insert: text },
    selection: { anchor: from + text.length },
    scrollIntoView: true,
    userEvent: 'input.dictate',
  });
}
