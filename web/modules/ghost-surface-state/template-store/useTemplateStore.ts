// A document kept in the page's local storage, as a view holds it: loaded
// at start, loaded again when its watcher says so (a storage event, focus),
// and changed only through its update protocol. The hand-off templates are
// the one user; the operations come in so this module stays free of them.
import { useCallback, useEffect, useRef, useState } from "preact/hooks";

export interface StoreLoad<S> {
  status: string;
  store: S;
}

export interface StoreUpdate<S> {
  persisted: boolean;
  status: string;
  current: S;
}

export interface TemplateStoreOps<S> {
  load: () => StoreLoad<S>;
  update: (current: S, change: (store: S) => S) => StoreUpdate<S>;
  watch: (onLoad: (load: StoreLoad<S>) => void) => () => void;
}

export interface TemplateStoreHook<S> {
  store: S;
  status: string;
  // A change the storage did not take is still adopted in memory unless
  // `keepUnstored` is false (a save that failed leaves the draft a draft).
  change: (fn: (store: S) => S, keepUnstored?: boolean) => StoreUpdate<S>;
}

// `imported` runs as a change whenever it changes (a legacy import).
export function useTemplateStore<S>(ops: TemplateStoreOps<S>, imported: ((store: S) => S) | null = null, importKey = ""): TemplateStoreHook<S> {
  const [state, setState] = useState(() => {
    const load = ops.load();
    return { store: load.store, status: load.status };
  });
  const current = useRef(state.store);
  current.current = state.store;

  const change = useCallback(
    (fn: (store: S) => S, keepUnstored = true) => {
      const result = ops.update(current.current, fn);
      const status = result.persisted ? "saved" : result.status;
      if (!result.persisted && !keepUnstored) {
        setState((s) => ({ ...s, status }));
        return result;
      }
      current.current = result.current;
      setState({ store: result.current, status });
      return result;
    },
    [ops],
  );

  useEffect(
    () =>
      ops.watch((load) => {
        if (load.status === "unavailable") setState((s) => ({ ...s, status: "unavailable" }));
        else setState({ store: load.store, status: load.status });
      }),
    [ops],
  );

  useEffect(() => {
    if (imported) change(imported);
  }, [importKey]);

  return { store: state.store, status: state.status, change };
}
