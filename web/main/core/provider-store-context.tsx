// The provider-state store of the current app mode, shared by everything in
// the main window. The entry renders the provider keyed by mode, so a mode
// change disposes the old mode's store with the rest of the tree.
import { createContext, type ComponentChildren } from "preact";
import { useContext } from "preact/hooks";
import type { AppMode } from "../../runtime/index";
import { useProviderStateStore, type ProviderStateStore, type ProviderStoreSnapshot } from "../limits/index";

export interface ProviderStoreValue {
  store: ProviderStateStore;
  snapshot: ProviderStoreSnapshot;
}

const ProviderStoreContext = createContext<ProviderStoreValue | null>(null);

export function ProviderStoreProvider({ mode, children }: { mode: AppMode; children: ComponentChildren }) {
  const value = useProviderStateStore(mode);
  return <ProviderStoreContext.Provider value={value}>{children}</ProviderStoreContext.Provider>;
}

export function useProviderStore(): ProviderStoreValue | null {
  return useContext(ProviderStoreContext);
}
