// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { uiLanguages } from '../i18n';
import { libraryStore } from '../store';
import { SettingsTab } from './SettingsTab';
import { settingsTexts } from './settingsTexts';

afterEach(cleanup);

describe('SettingsTab text size', () => {
  // The buttons show only "A−" and "A+"; a screen reader needs what they do, in the page's language.
  it.each(uiLanguages.map((language) => language.code))('names both buttons in %s', (lang) => {
    render(<SettingsTab lang={lang} />);
    const { smaller, larger } = settingsTexts[lang];
    expect(screen.getByRole('button', { name: smaller }).textContent).toBe('A−');
    expect(screen.getByRole('button', { name: larger }).textContent).toBe('A+');
    expect(smaller).not.toBe(larger);
  });

  it('steps the stored size by one through the named buttons', () => {
    act(() => libraryStore.setState((state) => ({ settings: { ...state.settings, fontSize: 20 } })));
    render(<SettingsTab lang="en" />);
    fireEvent.click(screen.getByRole('button', { name: 'Larger text' }));
    expect(libraryStore.getState().settings.fontSize).toBe(21);
    fireEvent.click(screen.getByRole('button', { name: 'Smaller text' }));
    fireEvent.click(screen.getByRole('button', { name: 'Smaller text' }));
    expect(libraryStore.getState().settings.fontSize).toBe(19);
  });
});
