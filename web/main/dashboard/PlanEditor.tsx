// "FRONTIER RUNWAY CONFIG": the dialog in which the user records the
// subscription plan of one provider, its price and its billing reset date.
import { useState } from "preact/hooks";
import { providerDisplay } from "../../runtime/index";
import {
  PLAN_CATALOG,
  PLAN_PROVIDERS,
  dollarsText,
  findPlan,
  localDateText,
  planFromEditor,
  planPriceError,
  planPriceText,
  planSourceLabel,
  resetDateText,
  type FrontierPlanConfig,
  type PlanStore,
} from "./plans";

export interface PlanEditorProps {
  currentConfig: FrontierPlanConfig | null;
  allPlanConfigs: PlanStore;
  preSelectedProvider: string | null;
  onSave(config: FrontierPlanConfig): void;
  onClose(): void;
}

export function PlanEditor({ currentConfig, allPlanConfigs, preSelectedProvider, onSave, onClose }: PlanEditorProps) {
  const adopt = (provider: string | null) => (currentConfig ? null : provider ? (allPlanConfigs[provider] ?? null) : null);
  const initialProvider = currentConfig?.provider ?? preSelectedProvider ?? null;
  const start = currentConfig ?? (adopt(initialProvider)?.presetId ? adopt(initialProvider) : null);
  const [provider, setProvider] = useState<string | null>(initialProvider);
  const [picking, setPicking] = useState(!currentConfig && !preSelectedProvider);
  const [presetId, setPresetId] = useState(start?.presetId ?? "");
  const [budgetText, setBudgetText] = useState(String(start && start.tokens > 0 ? start.tokens : 10_000_000));
  // The reset date is read as a local day everywhere, so today is the local day too.
  const [startDate, setStartDate] = useState(start?.startDate || localDateText(new Date()));
  const [priceText, setPriceText] = useState(typeof start?.priceUsd === "number" ? String(start.priceUsd) : "");

  const existing = provider ? (allPlanConfigs[provider] ?? null) : null;
  const existingPlan = existing ? findPlan(existing.provider ?? provider, existing.presetId) : null;
  const plan = provider ? findPlan(provider, presetId) : null;
  const choose = (key: string) => {
    setProvider(key);
    setPresetId("");
    setPicking(false);
    const stored = adopt(key);
    if (stored?.presetId) {
      setPresetId(stored.presetId);
      setStartDate(stored.startDate || localDateText(new Date()));
      if (stored.tokens > 0) setBudgetText(String(stored.tokens));
      setPriceText(typeof stored.priceUsd === "number" ? String(stored.priceUsd) : "");
    }
  };
  const priced = Boolean(plan && !plan.isCustom && plan.priceBasis !== "sales");
  const priceError = priced ? planPriceError(priceText) : null;
  const ready = Boolean(provider && presetId && startDate) && priceError === null;
  const save = () => {
    if (!ready || !provider) return;
    onSave(planFromEditor({ provider, presetId, budgetText, startDate, priceText }));
  };
  const per = plan?.priceBasis === "seat_month" ? "/seat/mo" : "/mo";
  const listText = planPriceText(plan);
  const sourceLabel = planSourceLabel(plan);

  return (
    <div class="plan-editor-backdrop" onClick={(e) => e.target === e.currentTarget && onClose()}>
      <div class="plan-editor" role="dialog" aria-label="FRONTIER RUNWAY CONFIG">
        <header>
          <div>
            <h3>FRONTIER RUNWAY CONFIG</h3>
            <small>Browser/DOM-observed usage only (excludes native mobile apps)</small>
          </div>
          <button type="button" class="plan-close" onClick={onClose} aria-label="Close">
            ×
          </button>
        </header>
        {existing?.presetId ? (
          <div class="plan-current">
            <span>CURRENT PLAN: {existingPlan?.name ?? existing.presetId}</span>
            {existing.startDate ? <span> — resets {resetDateText(existing.startDate)}</span> : null}
            <small>Saving below will replace this plan configuration.</small>
          </div>
        ) : null}
        {picking || !provider ? (
          <section>
            <div class="plan-step">
              <b>1</b> SELECT PROVIDER
            </div>
            <div class="plan-options">
              {PLAN_PROVIDERS.map((key) => {
                const d = providerDisplay(key);
                return (
                  <button key={key} type="button" data-provider={key} style={{ borderColor: d.color, color: d.color }} onClick={() => choose(key)}>
                    {d.name}
                  </button>
                );
              })}
            </div>
          </section>
        ) : (
          <section class="plan-provider">
            <span>PROVIDER</span>
            <strong style={{ color: providerDisplay(provider).color }}>{providerDisplay(provider).name}</strong>
            <button type="button" onClick={() => setPicking(true)}>
              CHANGE
            </button>
          </section>
        )}
        {provider && !picking ? (
          <section>
            <div class="plan-step">
              <b>2</b> CHOOSE PLAN PRESET
            </div>
            <div class="plan-presets">
              {(PLAN_CATALOG[provider] ?? []).map((p) => (
                <button
                  key={p.id}
                  type="button"
                  data-plan={p.id}
                  class={p.id === presetId ? "selected" : ""}
                  title={[p.source.url, p.note].filter(Boolean).join(" — ")}
                  onClick={() => setPresetId(p.id)}
                >
                  <strong>{p.name}</strong>
                  <small>{p.desc}</small>
                  {planSourceLabel(p) ? <em>{planSourceLabel(p)}</em> : null}
                </button>
              ))}
            </div>
            {plan?.isCustom ? (
              <label class="plan-field">
                <span>ENTER EXACT CYCLE BUDGET</span>
                <span>
                  Tokens: <input type="number" min="0" value={budgetText} onInput={(e) => setBudgetText((e.target as HTMLInputElement).value)} />
                </span>
              </label>
            ) : null}
            {plan && priced ? (
              <div class="plan-field">
                <span>
                  SUBSCRIPTION PRICE <small>· recurring plan, not an API balance or credit</small>
                </span>
                <span>
                  ${" "}
                  <input
                    type="number"
                    min="0"
                    step="0.01"
                    class="plan-price"
                    aria-label="Subscription price you pay"
                    aria-invalid={priceError !== null}
                    placeholder={plan.priceUsd !== null ? String(plan.priceUsd) : "what you pay"}
                    value={priceText}
                    onInput={(e) => setPriceText((e.target as HTMLInputElement).value)}
                  />{" "}
                  {per}
                </span>
                {priceError ? (
                  <small role="alert" class="plan-price-error">
                    {priceError}
                  </small>
                ) : (
                  <small>
                    {priceText.trim() === ""
                      ? `Using ${listText}${sourceLabel ? ` (${sourceLabel})` : ""}. Enter your own if it differs.`
                      : `Your price overrides the list price${plan.priceUsd !== null ? ` (${dollarsText(plan.priceUsd)})` : ""}.`}
                  </small>
                )}
                <small>One-off provider credits are recorded separately under Burn Rate → plan.</small>
              </div>
            ) : null}
            <div class="plan-step">
              <b>3</b> BILLING RESET DATE
            </div>
            <label class="plan-field">
              <input type="date" class="plan-date" value={startDate} onInput={(e) => setStartDate((e.target as HTMLInputElement).value)} />
              <small>Used to calculate burn rate and estimate exhaustion date.</small>
            </label>
          </section>
        ) : null}
        <footer>
          <button type="button" onClick={onClose}>
            CANCEL
          </button>
          <button type="button" class="plan-confirm" disabled={!ready} onClick={save}>
            {existing?.presetId ? "UPDATE PLAN" : "CONFIRM PLAN"}
          </button>
        </footer>
      </div>
    </div>
  );
}
