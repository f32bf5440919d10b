// The root's provider-credential state for the current app mode: the
// mode's credential store, the per-provider collector readouts, key drafts,
// PIN prompts, notices and revealed keys. Everything here is dropped on a
// mode change; a revealed key lives in page memory for 12 seconds at most.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { API_BASE, answerBody, apiClient, reached, readVaultKey, runCollector, vaultKeyRequest } from "../../../runtime/index";
import { asObject } from "../../../runtime/json";
import { keyRevealOutcome, masterPinInputError } from "../../setup/key-helpers";
import { answeredReadout, busyReadout, failedReadout, type CollectorReadout } from "./collector-readout";
import { credentialClient, emptyStore, maskedKeyMap, withAnswer, withRefreshError, type CredentialStoreState, type StoreAnswer } from "./credential-store";
import type { CredentialOps } from "./CredentialManager";

export const REVEAL_MS = 12_000;

export interface VaultNotice {
  tone: "info" | "success" | "error";
  message: string;
  detail: string;
}

export interface PinPrompt {
  providerId: string;
  projectName: string | null;
  purpose: "reveal" | "copy";
  label: string;
  pin: string;
  error: string;
  busy: boolean;
}

export interface VaultDeps {
  appMode: string;
  providerName(id: string): string;
  updateSetting(key: string, value: unknown): Promise<boolean>;
  refreshStatus(): Promise<void>;
  fetchImpl?: typeof fetch;
  copyText?(text: string): Promise<void>;
}

const scopeKey = (provider: string, project: string | null) => (project ? `${project}::${provider}` : provider);

export function useVault(deps: VaultDeps) {
  const { appMode } = deps;
  const live = appMode === "live";
  const client = useMemo(() => credentialClient(API_BASE, deps.fetchImpl), []);
  const [store, setStore] = useState<CredentialStoreState>(() => emptyStore(appMode));
  const [readouts, setReadouts] = useState<Record<string, CollectorReadout>>({});
  const [drafts, setDrafts] = useState<Record<string, string>>({});
  const [notices, setNotices] = useState<Record<string, VaultNotice>>({});
  const [revealed, setRevealed] = useState<Record<string, string>>({});
  const [prompt, setPrompt] = useState<PinPrompt | null>(null);
  const timers = useRef<Record<string, number>>({});
  const storeRef = useRef(store);
  storeRef.current = store;
  const depsRef = useRef(deps);
  depsRef.current = deps;

  const clearTimers = () => {
    for (const t of Object.values(timers.current)) clearTimeout(t);
    timers.current = {};
  };

  const adopt = (mode: string, answer: StoreAnswer) => setStore((s) => withAnswer(s, mode, answer));
  const refresh = async () => {
    const mode = storeRef.current.mode;
    try {
      adopt(mode, await client.refresh(mode));
    } catch (error) {
      setStore((s) => withRefreshError(s, mode, error));
    }
  };

  useEffect(() => {
    setStore(emptyStore(appMode));
    storeRef.current = emptyStore(appMode);
    setReadouts({});
    setDrafts({});
    setNotices({});
    setRevealed({});
    setPrompt(null);
    clearTimers();
    void refresh();
    return clearTimers;
  }, [appMode]);

  // The settings' masked keys and the background status follow a live
  // store change; the manager does not wait for them.
  const afterChange = () => {
    if (depsRef.current.appMode === "live") void depsRef.current.refreshStatus();
  };
  const opsFor = (): CredentialOps => {
    const mode = storeRef.current.mode;
    return {
      create: async (body) => {
        adopt(mode, await client.create(mode, body));
        afterChange();
      },
      update: async (id, change) => {
        adopt(mode, await client.update(mode, id, change));
        afterChange();
      },
      remove: async (id) => {
        adopt(mode, await client.remove(mode, id));
        afterChange();
      },
    };
  };

  const forget = (provider: string) => {
    setDrafts(({ [provider]: _d, ...rest }) => rest);
    setNotices(({ [provider]: _n, ...rest }) => rest);
    setRevealed(({ [provider]: _r, ...rest }) => rest);
    if (prompt?.providerId === provider) setPrompt(null);
  };
  const clearReadout = (provider: string) => setReadouts(({ [provider]: _r, ...rest }) => rest);

  async function persistProviderKey(provider: string, key: string): Promise<boolean> {
    const trimmed = key.trim();
    if (!live) {
      try {
        await opsFor().create({ provider, label: "Demo key", auth_type: "api_key", api_key: trimmed, make_default: true });
        setDrafts(({ [provider]: _d, ...rest }) => rest);
        return true;
      } catch {
        return false;
      }
    }
    clearReadout(provider);
    const ok = await depsRef.current.updateSetting("api_keys", { [provider.toLowerCase()]: trimmed });
    if (ok) {
      forget(provider);
      await depsRef.current.refreshStatus();
      await refresh();
    }
    return ok;
  }

  async function deleteProviderKey(provider: string): Promise<boolean> {
    if (!live) {
      const active = (storeRef.current.providers[provider] ?? []).find((c) => c.enabled && c.is_default);
      if (!active) return false;
      try {
        await opsFor().remove(active.id);
        return true;
      } catch {
        return false;
      }
    }
    clearReadout(provider);
    const ok = await depsRef.current.updateSetting("api_keys", { [provider]: "" });
    if (ok) {
      forget(provider);
      await depsRef.current.refreshStatus();
      await refresh();
    }
    return ok;
  }

  async function runCollectorAction(provider: string, action: "validate" | "sync"): Promise<boolean> {
    if (!live) return false;
    const name = depsRef.current.providerName(provider);
    setReadouts((r) => ({ ...r, [provider]: busyReadout(name, action) }));
    const api = apiClient(API_BASE, depsRef.current.fetchImpl);
    try {
      const reply = reached(await runCollector(api, provider, action));
      const answer = asObject(answerBody(reply));
      await depsRef.current.refreshStatus();
      const ok = reply.ok && answer.ok === true;
      setReadouts((r) => ({ ...r, [provider]: answeredReadout(name, action, ok, answer) }));
      return ok;
    } catch (error) {
      setReadouts((r) => ({ ...r, [provider]: failedReadout(name, action, error) }));
      return false;
    }
  }

  function requestAccess(provider: string, purpose: "reveal" | "copy", project: string | null = null) {
    const scope = scopeKey(provider, project);
    const name = depsRef.current.providerName(provider);
    const label = project ? `${name} · ${project}` : name;
    if (purpose === "reveal" && revealed[scope] !== undefined) {
      clearTimeout(timers.current[scope]);
      delete timers.current[scope];
      setRevealed(({ [scope]: _r, ...rest }) => rest);
      setNotices((n) => ({
        ...n,
        [scope]: { tone: "info", message: `${label} key hidden.`, detail: "Masked preview remains available while the vault key stays stored." },
      }));
      return;
    }
    setPrompt({ providerId: provider, projectName: project, purpose, label, pin: "", error: "", busy: false });
    setNotices((n) => ({
      ...n,
      [scope]: {
        tone: "info",
        message: purpose === "copy" ? `${label} key copy locked.` : `${label} key reveal locked.`,
        detail: "Enter the Master PIN to access the stored vault key.",
      },
    }));
  }

  async function submitPin(pin: string) {
    if (!prompt) return;
    const current = prompt;
    const pinError = masterPinInputError(pin);
    if (pinError) return setPrompt({ ...current, pin, error: pinError });
    setPrompt({ ...current, pin, busy: true, error: "" });
    const scope = scopeKey(current.providerId, current.projectName);
    const api = apiClient(API_BASE, depsRef.current.fetchImpl);
    try {
      const request = vaultKeyRequest(current.providerId.toLowerCase(), current.purpose, pin, current.projectName ?? "");
      const reply = reached(await readVaultKey(api, request));
      const answer = asObject(answerBody(reply));
      if (!reply.ok || answer.ok !== true || typeof answer.key !== "string") {
        throw new Error(typeof answer.detail === "string" && answer.detail ? answer.detail : "Stored vault key access failed.");
      }
      const key = answer.key;
      if (current.purpose === "copy") {
        const copy = depsRef.current.copyText ?? ((text: string) => navigator.clipboard.writeText(text));
        try {
          await copy(key);
        } catch {
          throw new Error("clipboard unavailable");
        }
      } else {
        clearTimeout(timers.current[scope]);
        setRevealed((r) => ({ ...r, [scope]: key }));
        timers.current[scope] = window.setTimeout(() => {
          delete timers.current[scope];
          setRevealed(({ [scope]: _r, ...rest }) => rest);
        }, REVEAL_MS);
      }
      setPrompt(null);
      setNotices((n) => ({ ...n, [scope]: keyRevealOutcome(current.label, current.purpose, true) }));
    } catch (error) {
      const outcome = keyRevealOutcome(current.label, current.purpose, false, error instanceof Error ? error.message : "");
      setPrompt({ ...current, pin: "", busy: false, error: outcome.detail });
      setNotices((n) => ({ ...n, [scope]: outcome }));
    }
  }

  return {
    store,
    maskedKeys: maskedKeyMap(store.providers),
    opsFor,
    refresh,
    readouts,
    clearReadout,
    runCollectorAction,
    persistProviderKey,
    deleteProviderKey,
    drafts,
    setDraft: (provider: string, text: string) => {
      setDrafts((d) => ({ ...d, [provider]: text }));
      setNotices(({ [provider]: _n, ...rest }) => rest);
    },
    notices,
    setNotice: (scope: string, notice: VaultNotice) => setNotices((n) => ({ ...n, [scope]: notice })),
    revealed,
    prompt,
    setPromptPin: (pin: string) => setPrompt((p) => (p ? { ...p, pin } : p)),
    cancelPrompt: () => setPrompt(null),
    requestAccess,
    submitPin,
  };
}

export type VaultState = ReturnType<typeof useVault>;
