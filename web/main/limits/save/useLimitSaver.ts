// The Limits view's save hook: the apply path bound to the current mode's
// provider-state store and, in live mode, the main window's settings saver.
import { useMemo } from "preact/hooks";
import { API_BASE } from "../../../runtime/page-runtime";
import type { LimitPolicy } from "../policy/index";
import type { ProviderStateStore } from "../store/provider-store";
import {
  applyLimitProposal,
  loadLiveLimitsAuthority,
  retryLiveMirror,
  LimitsRevisionConflict,
  type ApplyLimitProposalInput,
  type LimitApplyResult,
  type LiveLimitsAuthority,
  type SaveSettings,
} from "./apply";
import { isObject } from "../../../runtime/json";

export interface LimitSaver {
  available: boolean;
  apply(input: Omit<ApplyLimitProposalInput, "appMode" | "commitLocal" | "saveSettings">): Promise<LimitApplyResult>;
  reload(conflict?: unknown): Promise<{ enforced_limits_v1: LimitPolicy; limits_revision: string | null }>;
  retryMirror(): Promise<LimitApplyResult>;
}

export function limitSaver(appMode: string, store: ProviderStateStore | null, onSaveLimitSettings: SaveSettings | null, apiBase = API_BASE): LimitSaver {
  const commitLocal = (policy: LimitPolicy, baseline?: LimitPolicy | null) => {
    if (!store) return Promise.reject(new Error("Limit settings could not be saved."));
    return store.commitLimitProfiles(policy, baseline ?? null);
  };
  const loadAuthority = () => loadLiveLimitsAuthority(apiBase);
  return {
    available: store !== null && (appMode !== "live" || onSaveLimitSettings !== null),
    apply: (input) => applyLimitProposal({ ...input, appMode, commitLocal, saveSettings: onSaveLimitSettings }),
    async reload(conflict) {
      if (appMode === "live") {
        const current = conflict instanceof LimitsRevisionConflict ? conflict.current : (conflict as { current?: unknown } | undefined)?.current;
        return isObject(current) ? (current as unknown as LiveLimitsAuthority) : loadAuthority();
      }
      return { enforced_limits_v1: store ? await store.reloadLimitProfiles() : {}, limits_revision: null };
    },
    retryMirror: () => retryLiveMirror({ loadAuthority, commitLocal }),
  };
}

export function useLimitSaver(appMode: string, store: ProviderStateStore | null, onSaveLimitSettings: SaveSettings | null): LimitSaver {
  return useMemo(() => limitSaver(appMode, store, onSaveLimitSettings), [appMode, store, onSaveLimitSettings]);
}
