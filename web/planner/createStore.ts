// The one shape of the page's stores: a value replaced whole, listeners told synchronously, and a
// React hook over useSyncExternalStore.
import { useSyncExternalStore } from "react";

export interface Store<T> {
  get(): T;
  /** Puts the value in place and tells every listener. */
  set(value: T): void;
  subscribe(listener: () => void): () => void;
}

export function createStore<T>(initial: T): Store<T> {
  let value = initial;
  const listeners = new Set<() => void>();
  return {
    get: () => value,
    set(next) {
      value = next;
      let failure: { error: unknown } | null = null;
      for (const listener of [...listeners]) {
        // One that unsubscribed during this round is not called any more.
        if (!listeners.has(listener)) continue;
        try {
          listener();
        } catch (error) {
          // A failing listener must not keep the others from hearing of the change.
          failure ??= { error };
        }
      }
      if (failure) throw failure.error;
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
  };
}

/** The store's value, read by a component; it renders again on every change. */
export function useStore<T>(store: Store<T>): T {
  return useSyncExternalStore(store.subscribe, store.get);
}
