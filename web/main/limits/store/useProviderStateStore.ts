// The main window's provider-state hook: one store per app mode, rebuilt
// when the mode changes (the old mode's store, its retries and its demo tick
// stop with it). Inside the shell the store reads and writes the shell's
// provider-state file; in a plain browser local storage alone.
import { useEffect, useMemo, useState } from "preact/hooks";
import type { AppMode } from "../../../runtime/app-mode/app-mode";
import { isDesktopShell, loadProviderStateWithRevision, saveProviderState } from "../../../runtime/bridge/index";
import { ProviderStateStore, type ProviderKeyVault, type ProviderStateShell, type ProviderStoreSnapshot, type StorageLike } from "./provider-store";

export const shellProviderState: ProviderStateShell = {
  loadWithRevision: (mode) => loadProviderStateWithRevision(mode),
  save: (mode, state, basePolicyRevision) => saveProviderState(mode, state, basePolicyRevision),
};

function browserStorage(): StorageLike | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

export function createProviderStateStore(mode: AppMode, keyVault: ProviderKeyVault | null = null): ProviderStateStore {
  return new ProviderStateStore({ mode, shell: isDesktopShell() ? shellProviderState : null, storage: browserStorage(), keyVault });
}

export function useProviderStateStore(mode: AppMode, keyVault: ProviderKeyVault | null = null): { store: ProviderStateStore; snapshot: ProviderStoreSnapshot } {
  const store = useMemo(() => createProviderStateStore(mode, keyVault), [mode, keyVault]);
  const [snapshot, setSnapshot] = useState(() => store.getSnapshot());
  useEffect(() => {
    setSnapshot(store.getSnapshot());
    const stop = store.subscribe(() => setSnapshot(store.getSnapshot()));
    return () => {
      stop();
      store.dispose();
    };
  }, [store]);
  // A state the view shows is stored once (the store skips states it holds).
  useEffect(() => store.persistViewState(), [store, snapshot.state, snapshot.hydrated]);
  return { store, snapshot };
}
