import { en } from './catalogue/en';
import { tr } from './catalogue/tr';
import type { MessageKey, MessageMap } from './messageKeys';
import { isTurkishFamily, type UiLanguageCode } from './uiLanguages';

/** The two maps that ship with the main code: every other language falls back to one of them. */
export const messageCatalog: { readonly tr: MessageMap; readonly en: MessageMap } = { tr, en };

/** What a pack module exports: one map per language it holds, under the language's code. */
export type PackModule = Partial<Record<UiLanguageCode, MessageMap>>;
export type PackLoader = () => Promise<PackModule>;

// One function per module, shared by the codes it holds, so the bundler emits exactly three
// chunks and the five languages of the shared module arrive with one load.
const loadArabic: PackLoader = () => import('./packs/arabic');
const loadKurdish: PackLoader = () => import('./packs/kurdish');
const loadMore: PackLoader = () => import('./packs/more');

export const languagePackLoaders: Readonly<Partial<Record<string, PackLoader>>> = {
  ar: loadArabic,
  ku: loadKurdish,
  ota: loadMore,
  de: loadMore,
  fr: loadMore,
  ru: loadMore,
  ja: loadMore,
};

export interface MessageCatalogue {
  message(code: string, key: MessageKey): string;
  loadLanguagePack(code: string): Promise<void>;
  isPackLoaded(code: string): boolean;
  /** How many packs have arrived so far: it changes exactly when `message` may answer otherwise. */
  loadedPackCount(): number;
  /** Calls `listener` after each pack that arrives; returns the way to stop. */
  onPackLoaded(listener: () => void): () => void;
}

function textOf(map: Partial<Record<string, string>> | undefined, key: string): string | undefined {
  return map !== undefined && Object.hasOwn(map, key) ? map[key] : undefined;
}

/**
 * The catalogue over a set of loaders. The page uses the one instance below; tests build their
 * own with loaders that fail or wait, which a real module import cannot be made to do.
 */
export function createMessageCatalogue(
  loaders: Readonly<Partial<Record<string, PackLoader>>>,
): MessageCatalogue {
  const packs = new Map<string, MessageMap>();
  // A module in flight (or loaded) is shared by every code it holds; a failure forgets it so
  // that the next call tries the module again instead of repeating the old rejection.
  const moduleLoads = new Map<PackLoader, Promise<PackModule>>();
  const packLoads = new Map<string, Promise<void>>();
  const listeners = new Set<() => void>();

  function loadModule(loader: PackLoader): Promise<PackModule> {
    let pending = moduleLoads.get(loader);
    if (pending === undefined) {
      pending = Promise.resolve()
        .then(loader)
        .catch((error: unknown) => {
          moduleLoads.delete(loader);
          throw error;
        });
      moduleLoads.set(loader, pending);
    }
    return pending;
  }

  function loadLanguagePack(code: string): Promise<void> {
    const loader = Object.hasOwn(loaders, code) ? loaders[code] : undefined;
    if (loader === undefined || packs.has(code)) return Promise.resolve();
    let pending = packLoads.get(code);
    if (pending === undefined) {
      pending = loadModule(loader)
        .then((module) => {
          const pack = module[code as UiLanguageCode];
          if (pack === undefined) {
            // Treated like a failed fetch: the next call loads the module afresh.
            moduleLoads.delete(loader);
            throw new Error(`language pack "${code}" is missing from its module`);
          }
          packs.set(code, pack);
          for (const listener of [...listeners]) listener();
        })
        .finally(() => packLoads.delete(code));
      packLoads.set(code, pending);
    }
    return pending;
  }

  // Never waits and never throws: a screen drawn before its pack arrives shows the fallback
  // language key by key, and redraws when the pack is in.
  function message(code: string, key: MessageKey): string {
    if (code === 'tr' || code === 'en') return textOf(messageCatalog[code], key) ?? '';
    const own = textOf(packs.get(code), key);
    if (own !== undefined) return own;
    return textOf(isTurkishFamily(code) ? tr : en, key) ?? '';
  }

  return {
    message,
    loadLanguagePack,
    isPackLoaded: (code) => packs.has(code),
    loadedPackCount: () => packs.size,
    onPackLoaded: (listener) => {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
  };
}

const pageCatalogue = createMessageCatalogue(languagePackLoaders);

/** The text of a message key in an interface language, from whatever is loaded at this moment. */
export function message(code: string, key: MessageKey): string {
  return pageCatalogue.message(code, key);
}

/**
 * Loads the message pack of an interface language once; Turkish, English and unknown codes
 * resolve at once. A failed load rejects and leaves the language unloaded, so it may be retried.
 */
export function loadLanguagePack(code: string): Promise<void> {
  return pageCatalogue.loadLanguagePack(code);
}

/**
 * A count that changes whenever a message pack arrives, and the way to hear of it: a screen whose
 * parts are kept as drawn while their language stays the same reads its texts again then, since the
 * language alone does not say that `message` now answers from the pack instead of the fallback.
 */
export function loadedPackCount(): number {
  return pageCatalogue.loadedPackCount();
}

export function onPackLoaded(listener: () => void): () => void {
  return pageCatalogue.onPackLoaded(listener);
}
