import 'fake-indexeddb/auto';
import { describe, expect, it } from 'vitest';
import { message } from '../i18n';
import { libraryStore } from '../store';
import { followInterfaceLanguage } from './boot';

describe('followInterfaceLanguage', () => {
  it('loads the new language’s pack and then renders everything again', async () => {
    const stop = followInterfaceLanguage();
    const seen: string[] = [];
    const unsubscribe = libraryStore.subscribe((state) => seen.push(message(state.settings.lang, 'newBook')));
    libraryStore.setState({ settings: { ...libraryStore.getState().settings, lang: 'de' } });
    // Until the pack arrives German screens read the English fallback.
    expect(seen).toEqual(['New book']);
    await expect.poll(() => seen.at(-1)).toBe('Neues Buch');
    expect(seen).toHaveLength(2);
    unsubscribe();
    stop();
  });

  it('ignores changes that leave the language as it was', () => {
    const stop = followInterfaceLanguage();
    let renders = 0;
    const unsubscribe = libraryStore.subscribe(() => renders++);
    libraryStore.setState({ saving: true });
    expect(renders).toBe(1);
    unsubscribe();
    stop();
  });
});
