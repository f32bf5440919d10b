// The dashboard's scope and selections the root keeps across views: the
// scope is remembered in local storage, the rest lasts the page's life.
import { useEffect, useState } from "preact/hooks";
import type { JsonObject } from "../../runtime/json";
import { readStored, STORAGE_KEYS, writeStored } from "../core/nav";
import type { DashboardSelection } from "../core/view-inputs";

export function useDashboardSelection(): DashboardSelection {
  const [scope, setScope] = useState(() => readStored(STORAGE_KEYS.dashboardScope) ?? "global");
  const [scopeMode, setScopeMode] = useState("providers");
  const [selectedProviderIds, setSelectedProviderIds] = useState<string[]>(["ALL"]);
  const [providerLock, setProviderLock] = useState(false);
  const [selectedProvider, setSelectedProvider] = useState<string | null>(null);
  const [drillTarget, setDrillTarget] = useState<JsonObject | null>(null);
  useEffect(() => writeStored(STORAGE_KEYS.dashboardScope, scope), [scope]);
  return {
    scope,
    setScope,
    scopeMode,
    setScopeMode,
    selectedProviderIds,
    setSelectedProviderIds,
    providerLock,
    setProviderLock,
    selectedProvider,
    setSelectedProvider,
    drillTarget,
    setDrillTarget,
  };
}
