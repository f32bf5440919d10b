// The Limits view's draft: the policy as edited over the stored one, saved
// 700 ms after the last edit through the main window's settings saver, with
// the save status, the settings revision the save expects, and the older
// monthly fields the save mirrors (legacy limit keys and project names).
// Leaving the view with pending edits saves them once more; a failure keeps
// the proposal for the next opening.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import {
  createAutosave,
  rebaseDraft,
  stashProposal,
  takeStashedProposal,
  type JsonObject,
  type LimitApplyResult,
  type LimitPolicy,
  type ProviderStateStore,
  type ViewSettingsWriter,
} from "../../shared";
import { saveLimitsDraft } from "./save";

export interface Status {
  saving: boolean;
  tone: "idle" | "pending" | "success" | "warning" | "error";
  message: string;
}
const IDLE: Status = { saving: false, tone: "idle", message: "" };
export const RESTORED_MESSAGE = "Unsaved proposal restored";
const STASH_SCOPE = "limits-dashboard";

interface Stash {
  draft: LimitPolicy;
  baseline: LimitPolicy;
  revision: string | null;
  legacyKeys: string[];
  projectNames: string[];
}

export function useLimitsDraft(
  appMode: string,
  baseline: LimitPolicy,
  settingsRevision: string | null,
  store: ProviderStateStore,
  saveLimitSettings: ViewSettingsWriter["saveLimitSettings"],
) {
  const restored = useMemo(() => {
    const stash = takeStashedProposal<Stash>(appMode, STASH_SCOPE);
    return stash ? { ...stash, draft: rebaseDraft(stash.baseline, stash.draft, baseline) } : null;
  }, []);
  const [draft, setDraft] = useState<LimitPolicy>(restored?.draft ?? baseline);
  const [dirty, setDirty] = useState(restored !== null);
  const [status, setStatus] = useState<Status>(restored ? { saving: false, tone: "pending", message: RESTORED_MESSAGE } : IDLE);
  const [revision, setRevision] = useState<string | null>(restored?.revision ?? settingsRevision);
  const legacyKeys = useRef(new Set<string>(restored?.legacyKeys ?? []));
  const projectNames = useRef(new Set<string>(restored?.projectNames ?? []));
  const live = useRef({ draft, dirty, status, revision, baseline });
  live.current = { draft, dirty, status, revision, baseline };

  useEffect(() => {
    if (!dirty) {
      setDraft(baseline);
      setRevision(settingsRevision);
    }
  }, [baseline, settingsRevision]);
  useEffect(() => {
    const onError = (e: Event) => setStatus({ saving: false, tone: "error", message: String((e as CustomEvent).detail ?? "Save issue") });
    globalThis.addEventListener("vexa:limits-save-error", onError);
    return () => globalThis.removeEventListener("vexa:limits-save-error", onError);
  }, []);

  const runSave = (exiting: boolean) =>
    saveLimitsDraft({
      appMode,
      stored: live.current.baseline,
      draft: live.current.draft,
      revision: live.current.revision,
      exiting,
      legacyKeys: [...legacyKeys.current],
      projectNames: [...projectNames.current],
      store,
      onSaveLimitSettings: saveLimitSettings,
    });

  const autosave = useMemo(
    () =>
      createAutosave(
        700,
        async () => {
          const { dirty: isDirty, status: s } = live.current;
          if (!isDirty || s.saving || s.tone === "error") return null;
          setStatus({ saving: true, tone: "pending", message: "Saving…" });
          return runSave(false);
        },
        (outcome) => {
          if (outcome.ok) {
            if (!outcome.value) return;
            legacyKeys.current.clear();
            projectNames.current.clear();
            setDraft(outcome.value.policy);
            setRevision(outcome.value.revision);
            setDirty(false);
            const { mirrorError } = outcome.value;
            setStatus(mirrorError ? { saving: false, tone: "error", message: mirrorError } : { saving: false, tone: "success", message: "All synced" });
          } else {
            const message = outcome.error instanceof Error && outcome.error.message ? outcome.error.message : "Save issue";
            setStatus({ saving: false, tone: "error", message });
          }
        },
      ),
    [appMode, store, saveLimitSettings],
  );

  useEffect(
    () => () => {
      autosave.cancel();
      if (!live.current.dirty) return;
      const kept: Stash = {
        draft: live.current.draft,
        baseline: live.current.baseline,
        revision: live.current.revision,
        legacyKeys: [...legacyKeys.current],
        projectNames: [...projectNames.current],
      };
      runSave(true).catch(() => stashProposal(appMode, STASH_SCOPE, kept));
    },
    [],
  );

  // An edit: the next draft, saved once the edits pause; an edit of a
  // bucket also shows the save as pending at once.
  const propose = (next: LimitPolicy, showSaving: boolean) => {
    setDraft(next);
    live.current.draft = next;
    setDirty(true);
    live.current.dirty = true;
    if (showSaving) {
      setStatus({ saving: false, tone: "pending", message: "Saving…" });
      live.current.status = { saving: false, tone: "pending", message: "Saving…" };
    }
    autosave.schedule();
  };
  const discard = () => {
    autosave.cancel();
    legacyKeys.current.clear();
    projectNames.current.clear();
    setDraft(baseline);
    setDirty(false);
    setStatus(IDLE);
  };
  // The review panel applied a proposal (or failed to).
  const applied = (result: LimitApplyResult, policy: LimitPolicy) => {
    autosave.cancel();
    legacyKeys.current.clear();
    projectNames.current.clear();
    setDraft(policy);
    setDirty(false);
    const next = (result.settings as JsonObject | undefined)?.limits_revision;
    if (typeof next === "string") setRevision(next);
    setStatus(
      result.status === "saved" ? { saving: false, tone: "success", message: "All synced" } : { saving: false, tone: "error", message: result.message },
    );
  };

  return { draft, dirty, status, setStatus, revision, restored: restored !== null, live, legacyKeys, projectNames, propose, discard, applied };
}
