import { useEffect, useState, type ComponentType } from 'react';

/** A component whose module is fetched on first use, and the way to fetch it ahead of that. */
export interface LazyPart<P> {
  (props: P): React.JSX.Element | null;
  /** Starts fetching the module, once for the page's life; later calls share the first. */
  preload(): Promise<ComponentType<P>>;
}

/**
 * Keeps a part that no first screen draws (a dialog, the side panel) out of the entry script, so the
 * start parses and runs less before the first frame. Like the editor, it takes no Suspense boundary:
 * React would hold the part back for up to 300 ms after a fallback showed. While the module loads,
 * `placeholder` stands in (nothing by default: most parts open on a click, and `preload` fetches them
 * once the first screen is up); a module that is already there renders in the very first frame. A
 * load that the reload rule took over stays pending while the page reloads, and a load that failed
 * for good reaches the nearest error boundary.
 */
export function lazyPart<P extends object, M>(
  load: () => Promise<M | undefined>,
  pick: (module: M) => ComponentType<P>,
  placeholder: () => React.JSX.Element | null = () => null,
): LazyPart<P> {
  let loaded: ComponentType<P> | undefined;
  let loading: Promise<ComponentType<P>> | undefined;
  const preload = () =>
    (loading ??= load().then((module) => {
      if (!module) return new Promise<never>(() => undefined);
      loaded = pick(module);
      return loaded;
    }));

  function Part(props: P) {
    const [Loaded, setLoaded] = useState<ComponentType<P> | undefined>(() => loaded);
    const [failure, setFailure] = useState<{ error: unknown } | undefined>();
    useEffect(() => {
      if (Loaded) return;
      let current = true;
      preload().then(
        (component) => current && setLoaded(() => component),
        (error: unknown) => current && setFailure({ error }),
      );
      return () => {
        current = false;
      };
    }, [Loaded]);
    if (failure) throw failure.error;
    if (!Loaded) return placeholder();
    return <Loaded {...props} />;
  }
  Part.preload = preload;
  return Part;
}
