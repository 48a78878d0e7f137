// @vitest-environment jsdom
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { EditorProps } from '../editor';
import { ErrorBoundary } from '../frame/ErrorBoundary';

// The editor module stands in as a component that shows its chapter; how it loads is up to each test.
const loadEditor = vi.fn();
vi.mock('../editor', () => ({ loadEditor: () => loadEditor() }));

function StubEditor(props: EditorProps) {
  return <div className="stub-editor">{props.value}</div>;
}
const editorModule = { default: StubEditor };

const props: EditorProps = {
  docId: 'c1:0:0',
  value: 'The harbour at dawn.',
  focus: false,
  typewriter: false,
  onChange: () => undefined,
  onView: () => undefined,
  hint: '',
  bookLang: 'en',
};

// The module keeps what it loaded for the page's life: every test starts from a fresh page.
async function freshModule() {
  vi.resetModules();
  return import('./LazyEditor');
}

beforeEach(() => {
  loadEditor.mockReset();
});
afterEach(cleanup);

describe('LazyEditor', () => {
  it('draws the editor in its first frame when the start already fetched the module', async () => {
    loadEditor.mockResolvedValue(editorModule);
    const { LazyEditor, preloadEditor } = await freshModule();
    await preloadEditor();
    // Rendered without act(): the first commit itself, before any effect or retry could run.
    const { container } = render(<LazyEditor {...props} />);
    expect(container.querySelector('.stub-editor')?.textContent).toBe('The harbour at dawn.');
    expect(container.querySelector('.editor-host')).toBeNull();
  });

  it('stands in an empty host while the module loads, then shows the editor', async () => {
    let arrive: (module: typeof editorModule) => void = () => undefined;
    loadEditor.mockReturnValue(new Promise((resolve) => (arrive = resolve)));
    const { LazyEditor } = await freshModule();
    const { container } = render(<LazyEditor {...props} />);
    expect(container.querySelector('.editor-host')).not.toBeNull();
    await act(async () => arrive(editorModule));
    expect(container.querySelector('.stub-editor')).not.toBeNull();
    expect(container.querySelector('.editor-host')).toBeNull();
  });

  it('fetches the module once, however often the start and the view ask', async () => {
    loadEditor.mockResolvedValue(editorModule);
    const { LazyEditor, preloadEditor } = await freshModule();
    void preloadEditor();
    const first = render(<LazyEditor {...props} />);
    await act(async () => preloadEditor());
    first.unmount();
    render(<LazyEditor {...props} />);
    expect(loadEditor).toHaveBeenCalledTimes(1);
  });

  it('keeps the empty host while the reload rule reloads the page for a broken module', async () => {
    // The rule took the failure over: the bundler's loader then resolves with nothing.
    loadEditor.mockResolvedValue(undefined);
    const { LazyEditor } = await freshModule();
    const { container } = render(
      <ErrorBoundary resetKey="c1" fallback={() => <p className="caught" />}>
        <LazyEditor {...props} />
      </ErrorBoundary>,
    );
    await act(async () => {
      await new Promise((resolve) => setTimeout(resolve, 20));
    });
    expect(container.querySelector('.editor-host')).not.toBeNull();
    expect(container.querySelector('.caught')).toBeNull();
  });

  it('hands a module that failed for good to the nearest error boundary', async () => {
    loadEditor.mockImplementation(() => Promise.reject(new Error('chunk missing')));
    // React also reports an error that a boundary caught; it is expected here.
    const quiet = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const { LazyEditor } = await freshModule();
    let container: HTMLElement = document.body;
    await act(async () => {
      container = render(
        <ErrorBoundary resetKey="c1" fallback={() => <p className="caught" />}>
          <LazyEditor {...props} />
        </ErrorBoundary>,
      ).container;
    });
    expect(container.querySelector('.caught')).not.toBeNull();
    expect(quiet).toHaveBeenCalledWith(new Error('chunk missing'), expect.anything());
    quiet.mockRestore();
  });
});
