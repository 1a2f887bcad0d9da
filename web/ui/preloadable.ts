import { lazy, type ComponentType, type LazyExoticComponent } from "react";

export type Preloadable<P> = {
  /** Render inside a Suspense boundary; it suspends only while its code is still loading. */
  Component: LazyExoticComponent<ComponentType<P>>;
  /** Fetches the code ahead of the first render. A failed fetch is tried again later. */
  preload: () => Promise<void>;
};

/**
 * A component in its own script chunk that can be fetched before it is first needed. Once
 * fetched, its first render does not suspend: a lazy component fed a thenable that is already
 * settled resolves at once, so it appears in the same commit as the state that asked for it
 * instead of a frame later.
 */
export function preloadable<P extends object>(
  load: () => Promise<ComponentType<P>>,
): Preloadable<P> {
  let loaded: ComponentType<P> | null = null;
  let pending: Promise<ComponentType<P>> | null = null;
  const fetch = () =>
    (pending ??= load().then(
      (component) => (loaded = component),
      (error: unknown) => {
        pending = null;
        throw error;
      },
    ));
  const Component = lazy<ComponentType<P>>(() => {
    const ready = loaded;
    if (ready) {
      const settled = {
        then: (resolve: (module: { default: ComponentType<P> }) => void) =>
          resolve({ default: ready }),
      };
      return settled as unknown as Promise<{ default: ComponentType<P> }>;
    }
    return fetch().then((component) => ({ default: component }));
  });
  return {
    Component,
    preload: () =>
      fetch().then(
        () => undefined,
        () => undefined,
      ),
  };
}
