// The plan editor of one provider: billing model, prepaid balance, label and
// reset date, and the one-off credits the provider granted (read-only in
// showcase; sandbox plans stay in the page's own store).
import { useEffect, useState } from "preact/hooks";
import { BILLING_KIND_LABELS, CREDIT_KIND_LABELS } from "../../shared";
import type { ProviderPlan } from "./runway-local";
import { moneyText, planDayText } from "./runway-texts";

export interface CreditGrant {
  id: string;
  amount_usd: number;
  label: string;
  kind: string;
  applies_to: string;
  granted_on: string | null;
  expires_on: string | null;
  expired: boolean;
}

export interface PlanDraft {
  credit_usd: string;
  credit_label: string;
  plan_type: string;
  reset_date: string;
}

const BILLING_MODELS: readonly [string, string][] = [
  ["pay-as-you-go", "Pay as you go (API, billed after use)"],
  ["prepaid", "Prepaid API balance"],
  ["subscription", "Subscription (see Zodovira plan)"],
  ["enterprise", "Enterprise / committed spend"],
  ["free-tier", "Free tier"],
];

export function draftOf(plan: ProviderPlan): PlanDraft {
  return {
    credit_usd: typeof plan.credit_usd === "number" ? String(plan.credit_usd) : "0",
    credit_label: plan.credit_label || "",
    plan_type: plan.plan_type || "pay-as-you-go",
    reset_date: plan.reset_date || "",
  };
}

const dateText = (d: string | null) => (d ? planDayText(d) : "");

export interface GrantClient {
  list(provider: string): Promise<CreditGrant[]>;
  add(body: Record<string, unknown>): Promise<void>;
  remove(id: string): Promise<void>;
}

export function PlanEditor(props: {
  provider: string;
  name: string;
  plan: ProviderPlan;
  appMode: string;
  grants: GrantClient;
  onCancel(): void;
  onSave(draft: PlanDraft): Promise<void>;
}) {
  const { provider, appMode, grants } = props;
  const showcase = appMode === "showcase";
  const [draft, setDraft] = useState(() => draftOf(props.plan));
  const [saving, setSaving] = useState(false);
  const [list, setList] = useState<CreditGrant[]>([]);
  const [creditError, setCreditError] = useState("");
  const [form, setForm] = useState({ amount: "", label: "", applies_to: "api_usage", granted_on: "", expires_on: "" });
  const [recording, setRecording] = useState(false);

  const reload = () =>
    grants.list(provider).then(
      (g) => setList(g),
      (e: unknown) => setCreditError(e instanceof Error && e.message ? e.message : "Could not load credits."),
    );
  useEffect(() => {
    reload();
  }, [provider]);

  const record = async () => {
    setRecording(true);
    setCreditError("");
    try {
      await grants.add({
        provider,
        kind: "promotional_credit",
        amount_usd: Number(form.amount),
        label: form.label,
        applies_to: form.applies_to,
        granted_on: form.granted_on,
        expires_on: form.expires_on,
      });
      setForm({ amount: "", label: "", applies_to: "api_usage", granted_on: "", expires_on: "" });
      await reload();
    } catch (e) {
      setCreditError(e instanceof Error && e.message ? e.message : "Could not save credit.");
    } finally {
      setRecording(false);
    }
  };
  const remove = async (id: string) => {
    setCreditError("");
    try {
      await grants.remove(id);
      await reload();
    } catch (e) {
      setCreditError(e instanceof Error && e.message ? e.message : "Could not save credit.");
    }
  };
  const save = async () => {
    setSaving(true);
    try {
      await props.onSave(draft);
    } finally {
      setSaving(false);
    }
  };
  const set = (patch: Partial<PlanDraft>) => setDraft({ ...draft, ...patch });
  const billing = BILLING_MODELS.some(([v]) => v === draft.plan_type) ? draft.plan_type : "pay-as-you-go";

  return (
    <div class="ti-modal-back" role="dialog" aria-modal="true" aria-label={`EDIT ${props.name.toUpperCase()} PLAN`}>
      <div class="ti-modal">
        <div class="ti-title">{`EDIT ${props.name.toUpperCase()} PLAN`}</div>
        <label>
          Billing model
          <select value={billing} onChange={(e) => set({ plan_type: (e.target as HTMLSelectElement).value })}>
            {BILLING_MODELS.map(([v, l]) => (
              <option key={v} value={v}>
                {l}
              </option>
            ))}
          </select>
        </label>
        <label>
          Prepaid API balance / cycle budget ($)
          <input type="number" step="0.01" value={draft.credit_usd} onInput={(e) => set({ credit_usd: (e.target as HTMLInputElement).value })} />
          <span class="ti-hint">Money on account for metered API use — not a subscription price and not a one-off credit.</span>
        </label>
        <label>
          Label
          <input value={draft.credit_label} onInput={(e) => set({ credit_label: (e.target as HTMLInputElement).value })} />
        </label>
        <label>
          Reset Date
          <input type="date" value={draft.reset_date} onInput={(e) => set({ reset_date: (e.target as HTMLInputElement).value })} />
        </label>
        <div class="ti-k">ONE-OFF PROVIDER CREDITS</div>
        <div class="ti-hint">
          Promotional or goodwill credits a provider granted you. Recorded at face value with their own expiry — not a plan, not your prepaid balance, not yet
          in runway.
        </div>
        <div class="ti-grants">
          {list.length === 0 ? <div class="ti-hint">None recorded.</div> : null}
          {list.map((g) => {
            const kind = CREDIT_KIND_LABELS[g.kind] ?? g.kind;
            const applies = BILLING_KIND_LABELS[g.applies_to] ?? g.applies_to;
            return (
              <div key={g.id} class={`ti-grant${g.expired ? " expired" : ""}`} data-grant={g.id}>
                <span title={`${kind} · applies to ${applies}`}>
                  {moneyText(g.amount_usd)} {g.label || kind || "Credit"} · {applies}
                </span>
                <span>
                  {g.expired ? `expired ${dateText(g.expires_on)}` : g.expires_on ? `exp ${dateText(g.expires_on)}` : "no expiry"}
                  {showcase ? null : (
                    <button type="button" class="ti-btn" title="Remove this credit record" onClick={() => remove(g.id)}>
                      ×
                    </button>
                  )}
                </span>
              </div>
            );
          })}
        </div>
        {showcase ? null : (
          <div class="ti-form">
            <input
              type="number"
              min="0"
              step="0.01"
              placeholder="$ amount"
              value={form.amount}
              onInput={(e) => setForm({ ...form, amount: (e.target as HTMLInputElement).value })}
            />
            <input
              maxLength={80}
              placeholder="label (e.g. launch credit)"
              value={form.label}
              onInput={(e) => setForm({ ...form, label: (e.target as HTMLInputElement).value })}
            />
            <select value={form.applies_to} onChange={(e) => setForm({ ...form, applies_to: (e.target as HTMLSelectElement).value })}>
              {Object.entries(BILLING_KIND_LABELS).map(([v, l]) => (
                <option key={v} value={v}>
                  {l}
                </option>
              ))}
            </select>
            <span class="ti-hint">GRANTED · EXPIRES</span>
            <input
              type="date"
              aria-label="granted"
              value={form.granted_on}
              onInput={(e) => setForm({ ...form, granted_on: (e.target as HTMLInputElement).value })}
            />
            <input
              type="date"
              aria-label="expires"
              value={form.expires_on}
              onInput={(e) => setForm({ ...form, expires_on: (e.target as HTMLInputElement).value })}
            />
            <button type="button" class="ti-btn" disabled={!(Number(form.amount) > 0) || recording} onClick={record}>
              {recording ? "SAVING…" : "+ RECORD CREDIT"}
            </button>
          </div>
        )}
        {creditError ? <div class="ti-error">{creditError}</div> : null}
        <div class="ti-hint">
          {appMode === "sandbox"
            ? "Sandbox only. Changes stay in the sandbox store and never write into live backend credits."
            : "Live. Subscription plans live in Zodovira plan config; this card holds the prepaid API balance and one-off credits."}
        </div>
        <div class="ti-row-tools">
          <button type="button" class="ti-btn" onClick={props.onCancel}>
            CANCEL
          </button>
          {showcase ? null : (
            <button type="button" class="ti-btn on" disabled={saving} onClick={save}>
              {saving ? "SAVING..." : "SAVE PLAN"}
            </button>
          )}
        </div>
      </div>
    </div>
  );
}
