// The demo modes' usage of one project: its token windows and last call
// (beside the financial figures), and the editor that writes a mode-scoped
// usage record into the mode's own store.
import { useEffect, useState } from "preact/hooks";
import { asObject, demoDraft, demoPatch, demoReset, draftsEqual, type DemoUsageDraft, type JsonObject, type ProjectListEntry } from "../../shared";
import type { NexusEnv } from "./env";
import { callCost, count } from "./formats";
import { nonNegativeOrNull, numericOrNull } from "../../../runtime/json";

export interface DemoUsageSectionProps {
  env: NexusEnv;
  name: string;
  // The project's stored record.
  stored: JsonObject;
  providerCount: number;
}

export function DemoUsageSection({ env, name, stored, providerCount }: DemoUsageSectionProps) {
  const { appMode, store } = env;
  const [draft, setDraft] = useState<DemoUsageDraft>(() => demoDraft(stored));
  const [draftEdited, setDraftEdited] = useState(false);
  const [applied, setApplied] = useState(false);
  useEffect(() => {
    setDraft(demoDraft(stored));
    setDraftEdited(false);
  }, [name, appMode]);
  useEffect(() => {
    if (!draftEdited && !draftsEqual(draft, demoDraft(stored))) setDraft(demoDraft(stored));
  }, [JSON.stringify(stored)]);
  const applyDemo = () => {
    const patch = demoPatch({ project: stored, draft, appMode, nowIso: new Date().toISOString() });
    if (!patch) return;
    store.updateProject(name, patch);
    setDraftEdited(false);
    setApplied(true);
    setTimeout(() => setApplied(false), 900);
  };
  const resetDemo = () => {
    const patch = demoReset({ project: stored, appMode, nowIso: new Date().toISOString() });
    if (!patch) return;
    store.updateProject(name, patch);
    setDraftEdited(false);
  };
  const providers = Math.max(1, providerCount);
  return (
    <section>
      <h5>
        {`Demo Usage (${appMode === "sandbox" ? "Sandbox" : "Showcase"})`} <span class="nexus-badge">MODE-SCOPED</span>
      </h5>
      {(
        [
          ["spend", "Total Spend"],
          ["monthly", "Monthly Tokens"],
          ["daily", "Daily Tokens"],
          ["hourly", "Hourly Tokens"],
          ["tpm", "Combined TPM"],
          ["rpm", "Combined RPM"],
        ] as const
      ).map(([field, label]) => (
        <label key={field} class="nexus-row">
          {label}
          <input
            type="number"
            step={field === "spend" ? 0.01 : 1}
            aria-label={label}
            value={draft[field]}
            onInput={(e) => {
              setDraft((d) => ({ ...d, [field]: (e.currentTarget as HTMLInputElement).value }));
              setDraftEdited(true);
            }}
          />
        </label>
      ))}
      <div class="nexus-actions">
        <button type="button" class="nexus-btn primary" onClick={applyDemo}>
          {applied ? "✓ Applied" : "▸ Apply Demo Usage"}
        </button>
        <button type="button" class="nexus-btn" title="Zero this project's demo usage" onClick={resetDemo}>
          Reset
        </button>
      </div>
      <p>{`Writes to ${appMode} only. TPM/RPM/cost split evenly across ${providers} provider${providers === 1 ? "" : "s"}. Cannot leak to Live.`}</p>
    </section>
  );
}

export function DemoWindows({ project }: { project: ProjectListEntry }) {
  const windows = asObject(project.demoWindows);
  const monthly = nonNegativeOrNull(numericOrNull(windows.monthlyTokens));
  const daily = nonNegativeOrNull(numericOrNull(windows.dailyTokens));
  const hourly = nonNegativeOrNull(numericOrNull(windows.hourlyTokens));
  const lastCost = nonNegativeOrNull(numericOrNull(project.demoLastCallCost));
  const calls = nonNegativeOrNull(numericOrNull(project.demoRequestCount));
  const model =
    typeof project.demoLastModel === "string" ? project.demoLastModel : typeof project.demoLastProvider === "string" ? project.demoLastProvider : "";
  return (
    <>
      {(monthly ?? 0) > 0 || (daily ?? 0) > 0 || (hourly ?? 0) > 0 ? (
        <div>
          <p>Usage Windows (tokens)</p>
          <div class="nexus-kv">
            <div>
              <span>Monthly</span>
              <b>{count(monthly)}</b>
            </div>
            <div>
              <span>Daily</span>
              <b>{count(daily)}</b>
            </div>
            <div>
              <span>Hourly</span>
              <b>{count(hourly)}</b>
            </div>
          </div>
        </div>
      ) : null}
      {lastCost !== null && lastCost > 0 ? (
        <p>
          Last API Call {callCost(lastCost)} {model} {calls !== null ? `${calls} CALLS` : ""}
        </p>
      ) : null}
    </>
  );
}
