// @vitest-environment jsdom
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ErrorBoundary } from './ErrorBoundary';
import { lazyPart } from './lazyPart';

interface DialogProps {
  title: string;
}
function StubDialog({ title }: DialogProps) {
  return <div role="dialog">{title}</div>;
}
type StubModule = { StubDialog: typeof StubDialog };

// Each test makes its own part, so each starts from a module not yet fetched.
function part(load: () => Promise<StubModule | undefined>) {
  const loader = vi.fn(load);
  return { loader, Part: lazyPart(loader, (module: StubModule) => module.StubDialog) };
}

afterEach(cleanup);

describe('lazyPart', () => {
  it('draws the part in its first commit once the module was fetched ahead', async () => {
    const { loader, Part } = part(async () => ({ StubDialog }));
    await Part.preload();
    // Rendered without act(): the first commit itself, before any effect could run.
    const { container } = render(<Part title="Account" />);
    expect(container.querySelector('[role="dialog"]')?.textContent).toBe('Account');
    await Part.preload();
    expect(loader).toHaveBeenCalledTimes(1);
  });

  it('draws nothing while the module loads, then the part', async () => {
    let arrive: (module: StubModule) => void = () => undefined;
    const { Part } = part(() => new Promise((resolve) => (arrive = resolve)));
    const { container } = render(<Part title="Details" />);
    expect(container.innerHTML).toBe('');
    await act(async () => arrive({ StubDialog }));
    expect(container.querySelector('[role="dialog"]')?.textContent).toBe('Details');
  });

  it.each([
    ['stays empty while the reload rule reloads the page', async () => undefined, false],
    [
      'hands a module that failed for good to the nearest error boundary',
      () => Promise.reject(new Error('gone')),
      true,
    ],
  ])('%s', async (_case, load: () => Promise<StubModule | undefined>, caught) => {
    // React reports an error that a boundary caught; it is expected in the second case.
    const quiet = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const { Part } = part(load);
    let container: HTMLElement = document.body;
    await act(async () => {
      container = render(
        <ErrorBoundary resetKey="k" fallback={() => <p className="caught" />}>
          <Part title="Panel" />
        </ErrorBoundary>,
      ).container;
      await new Promise((resolve) => setTimeout(resolve, 20));
    });
    expect(container.querySelector('.caught') !== null).toBe(caught);
    expect(container.querySelector('[role="dialog"]')).toBeNull();
    quiet.mockRestore();
  });
});
