import { describe, expect, it } from 'vitest';
import { ar } from './catalogue/ar';
import { de } from './catalogue/de';
import { en } from './catalogue/en';
import { ja } from './catalogue/ja';
import { ku } from './catalogue/ku';
import { ota } from './catalogue/ota';
import { tr } from './catalogue/tr';
import { loadLanguagePack, message, type MessageKey } from './index';
import { createMessageCatalogue, type PackModule } from './message';

// The page's own catalogue keeps its packs for the life of the module, so this block runs in
// order: first everything before any pack is loaded, then the same calls after the loads.
describe('message on the page catalogue', () => {
  const key: MessageKey = 'newChapter';

  it.each([
    ['tr', tr.newChapter],
    ['en', en.newChapter],
    ['ota', tr.newChapter],
    ['ku', tr.newChapter],
    ['ja', en.newChapter],
    ['ar', en.newChapter],
    ['', en.newChapter],
    ['es', en.newChapter],
  ])('before any pack is loaded, %j gives %j', (code, text) => {
    expect(message(code, key)).toBe(text);
  });

  it('gives no text for a key outside the catalogue, whatever the language', () => {
    for (const code of ['tr', 'en', 'de', 'ku']) {
      expect(message(code, 'constructor' as MessageKey)).toBe('');
      expect(message(code, 'noSuchKey' as MessageKey)).toBe('');
    }
  });

  it('resolves at once for languages without a pack', async () => {
    await expect(Promise.all(['tr', 'en', 'es', ''].map(loadLanguagePack))).resolves.toBeDefined();
  });

  it.each([
    ['ota', ota.newChapter],
    ['ku', ku.newChapter],
    ['ja', ja.newChapter],
    ['ar', ar.newChapter],
    ['de', de.newChapter],
  ])('after its pack is loaded, %s gives its own text %j', async (code, text) => {
    await loadLanguagePack(code);
    expect(message(code, key)).toBe(text);
    expect(message('en', key)).toBe(en.newChapter);
  });
});

// A loader that the test settles by hand and that counts how often the module was asked for.
function controlledLoader() {
  let calls = 0;
  let settle: { resolve(module: PackModule): void; reject(error: Error): void } | undefined;
  const loader = () => {
    calls += 1;
    return new Promise<PackModule>((resolve, reject) => {
      settle = { resolve, reject };
    });
  };
  return {
    loader,
    calls: () => calls,
    resolve: (module: PackModule) => settle?.resolve(module),
    reject: (error: Error) => settle?.reject(error),
  };
}

const settleMicrotasks = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

describe('loading packs', () => {
  it('shares one module load among concurrent calls and the codes of a shared module', async () => {
    const shared = controlledLoader();
    const catalogue = createMessageCatalogue({ de: shared.loader, fr: shared.loader });

    const first = catalogue.loadLanguagePack('de');
    const second = catalogue.loadLanguagePack('de');
    const other = catalogue.loadLanguagePack('fr');
    await settleMicrotasks();
    expect(shared.calls()).toBe(1);
    expect(catalogue.message('de', 'saved')).toBe(en.saved);

    shared.resolve({ de: { ...en, saved: 'Gespeichert' }, fr: { ...en, saved: 'Enregistré' } });
    await Promise.all([first, second, other]);
    expect(catalogue.message('de', 'saved')).toBe('Gespeichert');
    expect(catalogue.message('fr', 'saved')).toBe('Enregistré');

    await catalogue.loadLanguagePack('de');
    expect(shared.calls()).toBe(1);
  });

  it('takes each language of a shared module only when its own code is asked for', async () => {
    const shared = controlledLoader();
    const catalogue = createMessageCatalogue({ ota: shared.loader, ja: shared.loader });
    const loading = catalogue.loadLanguagePack('ja');
    await settleMicrotasks();
    shared.resolve({ ota: { ...tr, saved: 'قيد ايدلدى' }, ja: { ...en, saved: '保存しました' } });
    await loading;

    expect(catalogue.isPackLoaded('ja')).toBe(true);
    expect(catalogue.isPackLoaded('ota')).toBe(false);
    expect(catalogue.message('ota', 'saved')).toBe(tr.saved);

    await catalogue.loadLanguagePack('ota');
    expect(catalogue.message('ota', 'saved')).toBe('قيد ايدلدى');
    expect(shared.calls()).toBe(1);
  });

  it('rejects a failed load, keeps the fallback texts and loads on the next call', async () => {
    const kurdish = controlledLoader();
    const catalogue = createMessageCatalogue({ ku: kurdish.loader });

    const failing = catalogue.loadLanguagePack('ku');
    const waiting = catalogue.loadLanguagePack('ku');
    await settleMicrotasks();
    kurdish.reject(new Error('network down'));
    await expect(failing).rejects.toThrow('network down');
    await expect(waiting).rejects.toThrow('network down');
    expect(catalogue.isPackLoaded('ku')).toBe(false);
    expect(catalogue.message('ku', 'newChapter')).toBe(tr.newChapter);

    const retry = catalogue.loadLanguagePack('ku');
    await settleMicrotasks();
    expect(kurdish.calls()).toBe(2);
    kurdish.resolve({ ku });
    await retry;
    expect(catalogue.message('ku', 'newChapter')).toBe(ku.newChapter);
  });

  it('tells its listeners of each pack that arrives, after it is in, and of no failed load', async () => {
    const shared = controlledLoader();
    const kurdish = controlledLoader();
    const catalogue = createMessageCatalogue({ de: shared.loader, fr: shared.loader, ku: kurdish.loader });
    const heard: string[] = [];
    const stop = catalogue.onPackLoaded(() =>
      heard.push(`${catalogue.loadedPackCount()} ${catalogue.message('de', 'saved')}`),
    );

    const failing = catalogue.loadLanguagePack('ku');
    await settleMicrotasks();
    kurdish.reject(new Error('network down'));
    await expect(failing).rejects.toThrow('network down');
    expect(heard).toEqual([]);
    expect(catalogue.loadedPackCount()).toBe(0);

    const german = catalogue.loadLanguagePack('de');
    const french = catalogue.loadLanguagePack('fr');
    await settleMicrotasks();
    shared.resolve({ de: { ...en, saved: 'Gespeichert' }, fr: { ...en, saved: 'Enregistré' } });
    await Promise.all([german, french]);
    // Each listener call already finds the pack's texts in place.
    expect(heard).toEqual(['1 Gespeichert', '2 Gespeichert']);

    await catalogue.loadLanguagePack('de');
    stop();
    const retry = catalogue.loadLanguagePack('ku');
    await settleMicrotasks();
    kurdish.resolve({ ku });
    await retry;
    expect(catalogue.loadedPackCount()).toBe(3);
    expect(heard).toHaveLength(2);
  });

  it('rejects a module that lacks the asked language and leaves it retryable', async () => {
    let calls = 0;
    const catalogue = createMessageCatalogue({
      ar: async () => {
        calls += 1;
        return calls === 1 ? {} : { ar };
      },
    });
    await expect(catalogue.loadLanguagePack('ar')).rejects.toThrow(/missing/);
    expect(catalogue.message('ar', 'library')).toBe(en.library);
    await catalogue.loadLanguagePack('ar');
    expect(catalogue.message('ar', 'library')).toBe(ar.library);
  });

  it('falls back key by key when a loaded pack lacks a text', async () => {
    const { saved: _dropped, ...partial } = ku;
    const catalogue = createMessageCatalogue({ ku: async () => ({ ku: partial as typeof ku }) });
    await catalogue.loadLanguagePack('ku');
    expect(catalogue.message('ku', 'saved')).toBe(tr.saved);
    expect(catalogue.message('ku', 'library')).toBe(ku.library);
  });
});
