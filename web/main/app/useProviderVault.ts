// The credential vault the Control Center and the Providers view share. The
// provider store keeps the masks of the keys the credential store holds,
// whichever view changed them.
import { useEffect } from "preact/hooks";
import type { ProviderStoreValue } from "../core/provider-store-context";
import { providerName } from "../views/providers/ApiVaultTab";
import { useVault, type VaultDeps } from "../views/providers/useVault";

export function useProviderVault(
  appMode: string,
  updateSetting: VaultDeps["updateSetting"],
  refreshStatus: VaultDeps["refreshStatus"],
  providerStore: ProviderStoreValue | null,
) {
  const vault = useVault({ appMode, providerName, updateSetting, refreshStatus });
  const vaultMasks = JSON.stringify(vault.maskedKeys);
  useEffect(() => {
    if (!vault.store.loaded || vault.store.error) return;
    providerStore?.store.followVaultKeys(vault.maskedKeys);
  }, [vaultMasks, vault.store.loaded, vault.store.error, providerStore?.store]);
  return vault;
}
