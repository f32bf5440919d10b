// The Runtime panel: runtime class, lane, cloud provider access or the local
// runtime, the budget-handling posture and the runtime test.
import type { ComponentChildren } from "preact";
import { useState } from "preact/hooks";
import {
  CUSTOM_PROVIDER,
  LANES,
  RUNTIME_KINDS,
  googleRoute,
  googleRouteOptions,
  laneLabel,
  runtimeKind,
  withLane,
  withRuntimeType,
  type AssistantOption,
  type AssistantSelection,
  type ProviderAuthStatus,
  type RuntimeType,
} from "../../../modules/assistant-project-scope/index";
import { OptionPicker } from "../../shared";
import { endpointHost, localStatusLabel, type Badge, type LocalStatus, type Readiness } from "./readiness";
import {
  budgetTexts,
  cloudActionText,
  cloudChips,
  cloudCopy,
  cloudWarning,
  demoBudgetText,
  laneReadinessText,
  localActionText,
  localModelHint,
  localWarning,
  statusChips,
  type BudgetPosture,
  type TextInputs,
} from "./texts";
import type { useAssistantRuntime } from "./useAssistantRuntime";

type Runtime = ReturnType<typeof useAssistantRuntime>;

export interface RuntimePanelProps {
  rt: Runtime;
  t: TextInputs;
  auth: ProviderAuthStatus;
  cloudPath: string;
  providerOptions: AssistantOption[];
  modelOptions: AssistantOption[];
  localOptions: AssistantOption[];
  providerLabel: string;
  setProvider(provider: string): void;
  budget: BudgetPosture;
  onUpdateSetting(key: string, value: unknown): Promise<boolean>;
  onNavigateToControl(): void;
  onNavigateToGuide(): void;
}

interface FormInputProps {
  label: ComponentChildren;
  value: string;
  placeholder: string;
  onInput(value: string): void;
  type?: "password";
  testId?: string;
  hint?: ComponentChildren;
}

// One labelled text field of the runtime forms.
function FormInput(p: FormInputProps) {
  return (
    <label class="va-field">
      <span>{p.label}</span>
      <input type={p.type} data-testid={p.testId} value={p.value} placeholder={p.placeholder} onInput={(e) => p.onInput(e.currentTarget.value)} />
      {p.hint === undefined ? null : <small>{p.hint}</small>}
    </label>
  );
}

const localChipClass = (status: LocalStatus | null) => (!status || status.loading ? "indigo" : status.online ? "green" : "red");

export function RuntimePanel(p: RuntimePanelProps) {
  const { rt, t, auth } = p;
  const s = rt.selection;
  const set = (next: AssistantSelection) => rt.setSelection(next);
  const r: Readiness = t.r;
  const kind = runtimeKind(s.local.runtime_type);
  const cloudShown = s.runtime_class === "cloud" || s.routing_policy === "draft_then_refine";
  const localLabel = localStatusLabel(rt.local);
  const host = endpointHost(rt.local?.base_url || s.local.base_url);
  const meta = s.runtime_class === "cloud" ? p.cloudPath || "CLOUD PATH" : host ? `${localLabel} · ${host}` : localLabel;
  const listed = p.localOptions.some((o) => o.value === s.local.model && !o.disabled);
  const warning = cloudWarning(t, s.cloud.provider, s.cloud.model, p.providerLabel);
  const local = localWarning(r, kind.label, s.local.runtime_type, s.local.model);
  const testLabel = rt.testing ? "TESTING..." : s.runtime_class === "cloud" ? "TEST CONNECTION" : "TEST LOCAL INFERENCE";
  const classReady = s.runtime_class === "cloud" ? r.cloudReady : r.localReady;

  return (
    <section class="va-panel" data-testid="assistant-runtime">
      <div class="va-panel-head">
        <h3>Runtime</h3>
        <span class="va-meta" data-testid="runtime-meta">
          {meta}
        </span>
      </div>
      <div class="va-toggle" role="group" aria-label="Runtime class">
        {(["cloud", "local"] as const).map((c) => (
          <button key={c} type="button" class={s.runtime_class === c ? "on" : ""} onClick={() => set({ ...s, runtime_class: c })}>
            {c.toUpperCase()}
          </button>
        ))}
      </div>
      <div class="va-panel-head">
        <span class="va-meta">Operator Lane</span>
        <span class="va-meta">{laneLabel(s.routing_policy)}</span>
      </div>
      <div class="va-lanes">
        {LANES.map((l) => (
          <button
            key={l.value}
            type="button"
            data-lane={l.value}
            class={`va-lane${s.routing_policy === l.value ? " on" : ""}`}
            onClick={() => set(withLane(s, l.value))}
          >
            <strong>{l.label}</strong>
            <span class="va-meta">{l.meta}</span>
            <small>{l.subtext}</small>
          </button>
        ))}
      </div>
      <div class="va-chips" data-testid="lane-chips">
        {statusChips(t).map((c) => (
          <span key={c} class={`va-chip ${c.includes("NOT") ? "red" : c.includes("CHECKED") ? "amber" : c === "NO SILENT FALLBACK" ? "indigo" : "green"}`}>
            {c}
          </span>
        ))}
      </div>
      <p class="va-text" data-testid="lane-readiness">
        {laneReadinessText(t)}
      </p>
      {cloudShown ? (
        <CloudSection {...p} warning={warning} />
      ) : (
        <div class="va-field-group">
          <div class="va-field">
            <span>Runtime Type</span>
            <OptionPicker
              value={s.local.runtime_type}
              onChange={(v) => set(withRuntimeType(s, v as RuntimeType))}
              options={RUNTIME_KINDS.map((k) => ({ value: k.value, label: k.label, subtext: k.subtext, meta: k.meta }))}
              heading="Local Runtime Type"
              placeholder="Select runtime"
              showSearch={false}
            />
          </div>
          <FormInput
            label="Runtime Endpoint"
            testId="local-endpoint"
            value={s.local.base_url}
            placeholder={kind.defaultEndpoint}
            onInput={(v) => set({ ...s, local: { ...s.local, base_url: v } })}
            hint="Point at the machine running your local model. For a LAN host, use its IP. Leave loopback for a same-machine server."
          />
          <FormInput
            label="API Key (optional)"
            type="password"
            value={s.local.api_key}
            placeholder="Leave blank if your local server has no auth"
            onInput={(v) => set({ ...s, local: { ...s.local, api_key: v } })}
          />
          <div class="va-field">
            <span>
              Selected Local Model · <em class="va-dim">{localModelHint(rt.local, s.local.runtime_type, s.local.model, listed)}</em>
            </span>
            {p.localOptions.length > 0 ? (
              <OptionPicker
                value={s.local.model}
                onChange={(v) => set({ ...s, local: { ...s.local, model: v } })}
                options={p.localOptions}
                heading={`${kind.label} Models`}
                placeholder="Select local model"
              />
            ) : (
              <input
                data-testid="local-model-input"
                value={s.local.model}
                placeholder={kind.modelPlaceholder}
                onInput={(e) => set({ ...s, local: { ...s.local, model: e.currentTarget.value.trim() } })}
              />
            )}
          </div>
          <div class="va-chips">
            <span class={`va-chip ${localChipClass(rt.local)}`} data-testid="local-status">
              {localLabel}
            </span>
            <span class="va-chip">{kind.meta}</span>
            <span class="va-chip">PRIVATE / LOCAL ONLY</span>
            {r.savedLocalModelUnavailable ? (
              <span class="va-chip amber">REPLACE SAVED MODEL</span>
            ) : r.localReady ? (
              <span class="va-chip green">SAVED MODEL READY</span>
            ) : null}
          </div>
          <p class="va-text">
            {s.local.runtime_type === "openai_compatible"
              ? "Local runtime uses an OpenAI-compatible server (llama.cpp, vLLM, LM Studio, LocalAI, and similar) over the configured endpoint. Assistant traffic stays on the control plane and can ground answers to the current Live, Showcase, or Sandbox store without touching vault secrets."
              : "Local runtime uses Ollama over the configured endpoint and keeps assistant traffic on the control plane. It can ground answers to the current Live, Showcase, or Sandbox store without touching vault secrets."}
          </p>
          {rt.local && !rt.local.loading && (!rt.local.online || r.savedLocalModelUnavailable) ? (
            <div class="va-warn" data-testid="local-warning">
              <strong>{local.title}</strong>
              <span>{local.text}</span>
              <div class="va-row">
                <button type="button" class="va-btn" onClick={() => set({ ...s, runtime_class: "local" })}>
                  STAY LOCAL
                </button>
                <button type="button" class="va-btn" onClick={p.onNavigateToGuide}>
                  MISSION GUIDE
                </button>
              </div>
            </div>
          ) : null}
        </div>
      )}
      <BudgetCard budget={p.budget} t={t} onUpdateSetting={p.onUpdateSetting} />
      <div class="va-row">
        <button
          type="button"
          class="va-btn primary"
          data-testid="runtime-test"
          disabled={rt.testing || !classReady}
          onClick={() => void rt.runTest(r.cloudReady, r.localReady, auth)}
        >
          {testLabel}
        </button>
        <span class="va-text">{s.runtime_class === "local" ? localActionText(r, rt.local) : cloudActionText(t)}</span>
      </div>
      {rt.testResult ? (
        <div class={`va-result ${rt.testResult.ok ? "ok" : "bad"}`} data-testid="runtime-test-result">
          <strong>{rt.testResult.label}</strong> {rt.testResult.detail}
        </div>
      ) : null}
    </section>
  );
}

function CloudSection(p: RuntimePanelProps & { warning: { title: string; text: string } }) {
  const { rt, t, auth } = p;
  const s = rt.selection;
  const custom = rt.custom;
  const formField = (key: keyof Runtime["form"]) => ({ value: rt.form[key], onInput: (v: string) => rt.setForm({ ...rt.form, [key]: v }) });
  return (
    <div class="va-field-group" data-testid="cloud-section">
      <div class="va-field">
        <span>Provider</span>
        <OptionPicker
          value={s.cloud.provider}
          onChange={p.setProvider}
          options={p.providerOptions}
          heading="Assistant Provider"
          placeholder="Select provider"
        />
      </div>
      <div class="va-field">
        <span>Model</span>
        <OptionPicker
          value={s.cloud.model}
          onChange={(v) => rt.setSelection({ ...s, cloud: { ...s.cloud, model: v } })}
          options={p.modelOptions}
          heading="Assistant Model"
          placeholder="Select model"
        />
      </div>
      {s.cloud.provider === "google" ? (
        <div class="va-field">
          <span>Google access route</span>
          <OptionPicker
            value={googleRoute(s)}
            onChange={(v) => rt.setSelection({ ...s, cloud: { ...s.cloud, google_auth_mode: v } })}
            options={googleRouteOptions(t.modeLabel === "LIVE")}
            heading="Google access route"
            showSearch={false}
          />
        </div>
      ) : null}
      {s.cloud.provider === CUSTOM_PROVIDER ? (
        <div class="va-field-group" data-testid="custom-endpoint">
          <FormInput label="Display Name" placeholder="e.g. Together, Groq, company gateway" {...formField("display_name")} />
          <FormInput
            label="Base URL"
            placeholder="https://api.example.com/v1"
            {...formField("base_url")}
            hint={<>HTTPS only. Vexa calls {"{base}"}/chat/completions with your key; cost on this route is not tracked.</>}
          />
          <FormInput label="Model ID" placeholder="exact model id the endpoint expects" {...formField("model")} />
          <FormInput
            label={
              <>
                API Key · <em class="va-dim">{custom?.key_present ? "stored in vault · leave blank to keep" : "not stored yet"}</em>
              </>
            }
            type="password"
            placeholder={custom?.key_present ? "••••••••" : "Paste the endpoint's API key"}
            {...formField("api_key")}
          />
          <div class="va-row">
            <button type="button" class="va-btn primary" disabled={rt.customBusy} onClick={() => void rt.saveCustom()}>
              SAVE ENDPOINT
            </button>
            {custom?.configured ? (
              <button type="button" class="va-btn" disabled={rt.customBusy} onClick={() => void rt.testCustom()}>
                TEST CONNECTION
              </button>
            ) : null}
          </div>
          {rt.customMessage ? (
            <p class="va-text" data-testid="custom-message">
              {rt.customMessage}
            </p>
          ) : null}
        </div>
      ) : null}
      <div class="va-chips" data-testid="cloud-chips">
        {cloudChips(t, p.cloudPath).map((c, i) => (
          <span key={`${i}-${c}`} class="va-chip">
            {c}
          </span>
        ))}
      </div>
      <p class="va-text">{cloudCopy(t)}</p>
      {!t.r.cloudReady ? (
        <div class="va-warn" data-testid="cloud-warning">
          <strong>{p.warning.title}</strong>
          <span>{p.warning.text}</span>
          <div class="va-row">
            <button type="button" class="va-btn" onClick={p.onNavigateToControl}>
              OPEN CONTROL CENTER
            </button>
            <button type="button" class="va-btn" onClick={p.onNavigateToGuide}>
              MISSION GUIDE
            </button>
          </div>
        </div>
      ) : null}
      {auth.isGoogleVertexActive && auth.missingConfig.length ? <p class="va-dim">{auth.missingConfig.join(" · ")}</p> : null}
    </div>
  );
}

function BudgetCard({ budget, t, onUpdateSetting }: { budget: BudgetPosture; t: TextInputs; onUpdateSetting(key: string, value: unknown): Promise<boolean> }) {
  const [saving, setSaving] = useState("");
  const [error, setError] = useState("");
  const texts = budgetTexts(budget);
  const write = async (key: string, value: boolean) => {
    if (saving) return;
    setSaving(key);
    setError("");
    try {
      const ok = await onUpdateSetting(key, value);
      if (!ok) setError("Unable to save assistant budget handling.");
    } catch (e) {
      setError((e instanceof Error && e.message) || "Unable to save assistant budget handling.");
    } finally {
      setSaving("");
    }
  };
  const toggle = (key: string, on: boolean) => (
    <button type="button" class="va-btn" data-setting={key} disabled={saving === key} onClick={() => void write(key, !on)}>
      {saving === key ? "SAVING..." : on ? "ON" : "OFF"}
    </button>
  );
  return (
    <div class="va-card" data-testid="budget-card">
      <div class="va-panel-head">
        <h4>Assistant Budget Handling</h4>
        <span class="va-meta">CLOUD CONTROL-PLANE POSTURE</span>
      </div>
      {t.demo ? (
        <>
          <div class="va-chips">
            <span class="va-chip amber">MODE PACKET QUARANTINED</span>
            <span class="va-chip">LIVE POLICY READ-ONLY HERE</span>
          </div>
          <p class="va-text">{demoBudgetText(t.modeLabel)}</p>
        </>
      ) : (
        <>
          <div class="va-chips">
            {texts.chips.map((c) => (
              <span key={c} class="va-chip">
                {c}
              </span>
            ))}
          </div>
          <div class="va-budget-row">
            <div>
              <strong>Count Assistant Cloud Usage In Monitored Stats</strong>
              <p class="va-text">{texts.countText}</p>
            </div>
            {toggle("assistant_include_in_monitored_stats", budget.counted)}
          </div>
          <div class="va-budget-row">
            <div>
              <strong>Enforce Monitored Limits On Assistant Cloud Usage</strong>
              <p class="va-text">{texts.enforceText}</p>
            </div>
            {toggle("assistant_enforce_monitored_limits", budget.enforce)}
          </div>
          {error ? <p class="va-error">{error}</p> : null}
        </>
      )}
    </div>
  );
}

export type { Badge };
