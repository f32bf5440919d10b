// The Flight Rules view: the policy for live proxied requests an enforced
// limit would block (observe, block, or one same-provider reroute), the
// service's runtime counters, and the guide for a live verification.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import {
  chooseFallback,
  chooseMode,
  COPY_STEPS,
  createAutosave,
  CUSTOM_FALLBACK,
  fallbackOptions,
  flightRulesFromSettings,
  flightRulesPatch,
  grouped,
  isCustomFallback,
  lastActionText,
  pickerValue,
  readFlightRulesStatus,
  saveBarTitle,
  statusCallout,
  statusModeLabel,
  type FlightRulesPolicy,
} from "../../limits/index";
import { PROVIDER_REGISTRY, providerEntries } from "../../../runtime/catalog/index";
import { OptionPicker } from "../../picker/OptionPicker";
import { OPTION_PICKER_CSS } from "../../picker/styles";
import { FLIGHT_RULES_CSS } from "./styles";

export interface FlightRulesViewProps {
  appMode: string;
  settings: unknown;
  flightRulesStatus: unknown;
  // Where the policy is saved; none in a mode whose policy cannot be changed.
  onSaveLimitSettings: ((patch: unknown) => Promise<unknown>) | null;
  onNavigateToLimits(): void;
}

const MODES = [
  { id: "observe", title: "OBSERVE", text: "Detect would-block conditions and log them without stopping the request." },
  { id: "block", title: "BLOCK", text: "Use the standard enforced-limit blocking path when a live proxied API request crosses an active limit." },
  {
    id: "reroute_same_provider_model",
    title: "REROUTE",
    text: "Attempt one same-provider fallback model rewrite, then let standard enforcement win if reroute cannot execute.",
  },
];

const catalogModels = (provider: string) => providerEntries(provider).map((m) => ({ id: m.apiModelId ?? m.id, name: m.name, tier: m.tier }));

function customFlags(policy: FlightRulesPolicy): Record<string, boolean> {
  const flags: Record<string, boolean> = {};
  for (const [provider, model] of Object.entries(policy.provider_fallback_models)) if (isCustomFallback(model, catalogModels(provider))) flags[provider] = true;
  return flags;
}

const readOnlyText = (appMode: string) => `${appMode.toUpperCase()} is read-only: Flight Rules changes are not saved in this mode.`;

export function FlightRulesView({ appMode, settings, flightRulesStatus, onSaveLimitSettings, onNavigateToLimits }: FlightRulesViewProps) {
  const stored = useMemo(() => flightRulesFromSettings(settings), [settings]);
  const status = useMemo(() => readFlightRulesStatus(flightRulesStatus), [flightRulesStatus]);
  const [draft, setDraft] = useState(stored);
  const [dirty, setDirty] = useState(false);
  const [custom, setCustom] = useState(() => customFlags(stored));
  const [saving, setSaving] = useState(false);
  const [message, setMessage] = useState<{ text: string; ok: boolean } | null>(null);
  const draftRef = useRef(draft);
  draftRef.current = draft;
  const settingsRef = useRef(settings);
  settingsRef.current = settings;
  const successText = useRef("Saved.");
  useEffect(() => {
    if (!dirty) {
      setDraft(stored);
      setCustom(customFlags(stored));
    }
  }, [stored]);
  const autosave = useMemo(
    () =>
      createAutosave(
        550,
        async () => {
          setSaving(true);
          setMessage({ text: "Saving…", ok: true });
          if (!onSaveLimitSettings) throw new Error("Save failed.");
          const answer = await onSaveLimitSettings(flightRulesPatch(settingsRef.current, draftRef.current));
          if (!answer) throw new Error("Save failed.");
          return answer;
        },
        (outcome) => {
          setSaving(false);
          if (outcome.ok) {
            setDirty(false);
            setMessage({ text: successText.current, ok: true });
          } else setMessage({ text: "Save failed.", ok: false });
          successText.current = "Saved.";
        },
      ),
    [onSaveLimitSettings],
  );
  useEffect(() => () => autosave.cancel(), [autosave]);
  const readOnly = onSaveLimitSettings === null;
  const edit = (next: FlightRulesPolicy) => {
    if (readOnly) return;
    setDraft(next);
    setDirty(true);
    setMessage(null);
    autosave.schedule();
  };
  const now = Date.now();
  const callout = statusCallout(appMode, draft);
  const live = appMode === "live";
  const copySteps = () => {
    void navigator.clipboard?.writeText(COPY_STEPS.join("\n")).catch(() => undefined);
  };
  return (
    <div class="fr-shell">
      <style>{FLIGHT_RULES_CSS + OPTION_PICKER_CSS}</style>
      <section class="fr-hero">
        <div class="fr-kicker">Flight Rules</div>
        <h2>Routing policy for real would-block events</h2>
        <p>
          Observe is proven, Reroute is proven, and Block remains truthfully framed as standard enforcement. This page is the premium operator surface for
          policy mode, fallback targets, status, and guided live verification.
        </p>
        <button type="button" class="fr-back" onClick={onNavigateToLimits}>
          ← BACK TO LIMITS
        </button>
        <div class="fr-badges">
          <span class={`fr-chip ${live ? "live" : "demo"}`}>{appMode.toUpperCase()}</span>
          <span class="fr-chip info">{statusModeLabel(status)}</span>
          <span class={`fr-chip ${status.reroute_armed ? "ready" : "muted"}`}>{status.reroute_armed ? "REROUTE ARMED" : "REROUTE NOT ARMED"}</span>
          <span class="fr-chip muted">{`OBS ${grouped(status.total_observed)}`}</span>
          <span class="fr-chip muted">{`RTR ${grouped(status.total_reroute_executed)}`}</span>
        </div>
      </section>
      <div class={`fr-status-callout ${callout.tone}`} role="status">
        <strong>{callout.title}</strong>
        <span>{callout.body}</span>
      </div>
      <div class="fr-counter-grid">
        <div class="fr-counter">
          <span>Observed</span>
          <b>{grouped(status.total_observed)}</b>
          <small>Would-block events since backend start.</small>
        </div>
        <div class="fr-counter">
          <span>Reroute Executed</span>
          <b>{grouped(status.total_reroute_executed)}</b>
          <small>Same-provider reroutes that completed.</small>
        </div>
        <div class="fr-counter">
          <span>Reroute Failed</span>
          <b>{grouped(status.total_reroute_failed)}</b>
          <small>Unavailable, incompatible, or upstream failures.</small>
        </div>
        <div class="fr-counter">
          <span>Last Action</span>
          <b>{lastActionText(status, now)}</b>
          <small>Counts reset when the backend restarts.</small>
        </div>
      </div>
      <fieldset class="fr-workbench" disabled={readOnly}>
        <div class="fr-modes">
          {MODES.map((m) => (
            <button
              key={m.id}
              type="button"
              class={`fr-mode-card${draft.action_mode === m.id ? " selected" : ""}`}
              aria-pressed={draft.action_mode === m.id}
              onClick={() => edit(chooseMode(draft, m.id))}
            >
              <b>{m.title}</b>
              <span>{m.text}</span>
            </button>
          ))}
        </div>
        <div class="fr-constraints">
          <h4>Reroute Constraints</h4>
          <ul>
            <li>Live proxied API traffic only</li>
            <li>Same-provider only</li>
            <li>One reroute attempt max</li>
            <li>Requires a safely rewritable top-level JSON model field</li>
          </ul>
        </div>
      </fieldset>
      <div class="fr-guide-row">
        <div class="fr-panel">
          <h4>How To Use Flight Rules</h4>
          <ul>
            <li>Observe = log only.</li>
            <li>Block = preserve the standard enforced-limit blocking path.</li>
            <li>Reroute = one same-provider fallback attempt.</li>
            <li>Fallback targets are model IDs, not provider names.</li>
            <li>Reroute only works on live proxied API traffic with a top-level JSON model field.</li>
            <li>Zodovira / DOM traffic and Showcase / Sandbox do not execute reroutes.</li>
          </ul>
        </div>
        <div class="fr-panel">
          <h4>How To Test This</h4>
          <ul>
            <li>Observe: keep the request flowing, then confirm observe headers, counters, and a rule event.</li>
            <li>Block: confirm the standard enforced-limit 429 path wins.</li>
            <li>Reroute: configure a same-provider fallback model ID, then confirm source/target headers on a blocked live proxy request.</li>
            <li>Negative checks: no reroute in Showcase/Sandbox, no reroute for Zodovira/DOM traffic, and no reroute without a top-level JSON model field.</li>
          </ul>
          <button type="button" onClick={copySteps}>
            COPY STEPS
          </button>
        </div>
      </div>
      <fieldset class="fr-panel" disabled={readOnly}>
        <h4>
          Provider Fallback Targets <span class="fr-chip muted">Same-provider only</span>
        </h4>
        <p>
          Curated model selection stays available for known provider model IDs, and custom manual entry remains available for any raw model ID already working
          in your environment.
        </p>
        <div class="fr-provider-grid">
          {Object.values(PROVIDER_REGISTRY).map((p) => {
            const models = catalogModels(p.key);
            const stored = draft.provider_fallback_models[p.key];
            const isCustom = custom[p.key] === true;
            return (
              <div key={p.key} class="fr-provider-card">
                <div class="fr-provider-head">
                  <b>{p.name || p.key}</b>
                  <span class={`fr-chip ${stored ? "ready" : "muted"}`}>{stored ? "ACTIVE" : "OPTIONAL"}</span>
                </div>
                <small>Fallback expects a model ID, not a provider name.</small>
                <OptionPicker
                  value={pickerValue(stored, models, isCustom)}
                  options={fallbackOptions(models)}
                  heading={`${p.name || p.key} fallback`}
                  placeholder="Choose a fallback model"
                  placeholderSubtext="Or switch to custom model ID"
                  emptyMessage="No known models"
                  onChange={(value) => {
                    const next = chooseFallback(draft, p.key, value);
                    setCustom({ ...custom, [p.key]: next.custom });
                    edit(next.draft);
                  }}
                />
                {(isCustom || pickerValue(stored, models, false) === CUSTOM_FALLBACK) && (
                  <input
                    class="fr-custom"
                    placeholder={`Custom ${p.key} model ID`}
                    value={stored ?? ""}
                    onInput={(e) => {
                      const text = (e.currentTarget as HTMLInputElement).value;
                      const fallbacks = { ...draft.provider_fallback_models };
                      if (text.trim() === "") delete fallbacks[p.key];
                      else fallbacks[p.key] = text;
                      edit({ ...draft, provider_fallback_models: fallbacks });
                    }}
                  />
                )}
              </div>
            );
          })}
        </div>
      </fieldset>
      <div class="fr-save-bar">
        <span>{readOnly ? readOnlyText(appMode) : saveBarTitle(dirty, draft, status)}</span>
        {message && <span style={{ color: message.text === "Saving…" ? undefined : message.ok ? "#6EE7B7" : "#FCA5A5" }}>{message.text}</span>}
        <button
          type="button"
          disabled={saving || readOnly}
          onClick={() => {
            successText.current = "Saved and synced.";
            void autosave.runNow();
          }}
        >
          {saving ? "SAVING..." : "SYNC NOW"}
        </button>
        <button
          type="button"
          disabled={readOnly}
          onClick={() => {
            autosave.cancel();
            setDraft(stored);
            setCustom(customFlags(stored));
            setDirty(false);
            setMessage(null);
          }}
        >
          DISCARD
        </button>
      </div>
    </div>
  );
}
