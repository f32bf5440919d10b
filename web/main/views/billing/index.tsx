// "BILLING COMMAND CENTER": billed API spend, Zodovira plan context and the
// combined exposure, side by side and never blended, sliced by provider,
// project and period, with the CSV, Markdown and printed reports of the slice.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import {
  copyText,
  downloadText,
  PLAN_EDITOR_STYLES,
  PlanEditor,
  readPlanStore,
  useProviderStore,
  writePlanStore,
  type FrontierPlanConfig,
  type ViewSlices,
  type PlanStore,
} from "../../shared";
import { sameJson } from "../../../runtime/json";
import { useCockpitProjectScope } from "../../../modules/useCockpitProjectScope/index";
import {
  NO_OPTIONS,
  billingModel,
  billingPlans,
  fixed,
  projectNames,
  keyedProviders,
  providerChips,
  providerColour,
  providerName,
  scopeLine,
  pickerState,
  sliceProvenance,
  sliceProvenanceLine,
  type BillingInputs,
  type BillingModel,
  type Chip,
  type Period,
  type Selection,
  type Source,
  type ViewOptions,
} from "./billing-model";
import { buildReport, csvFileName, printReport, reportCsv, reportMarkdown } from "./billing-report";
import { BillingTable, ModelPricing, PrintedReport, ProviderChips } from "./BillingParts";
import { BILLING_STYLES } from "./styles";

const SOURCES: [Source, string][] = [
  ["api", "API"],
  ["frontier", "FRONTIER"],
  ["combined", "COMBINED"],
];
const PERIODS: [Period, string][] = [
  ["thisMonth", "THIS MONTH"],
  ["last7", "LAST 7 DAYS"],
  ["last30", "LAST 30 DAYS"],
];
const COLUMN_OPTIONS: [keyof ViewOptions, string, string][] = [
  ["showPercentOfTotal", "Show % of Total", "Each day's share of the slice total."],
  ["showCumulative", "Show Cumulative", "Running total across the period."],
  ["showDayDelta", "Show Day-over-Day Delta", "Change from the previous day."],
];
const APPENDIX_OPTIONS: [keyof ViewOptions, string, string][] = [
  ["includeWeeklyAgg", "Weekly Aggregation", "API totals per week, weeks from Monday."],
  ["includeMonthlyAgg", "Monthly Aggregation", "API totals per calendar month."],
  ["splitByProvider", "Split by Provider", "One line per day and provider."],
  ["includeModelBreakdown", "Append Model Pricing Reference", "First four catalogue models of each provider in view."],
];

function localPlans(appMode: string): PlanStore {
  return readPlanStore(appMode, typeof localStorage === "undefined" ? null : localStorage);
}

// One group of the advanced panel's check boxes, each flipping its option.
function OptionChecks({
  heading,
  choices,
  options,
  setOptions,
}: {
  heading: string;
  choices: [keyof ViewOptions, string, string][];
  options: ViewOptions;
  setOptions(options: ViewOptions): void;
}) {
  return (
    <div>
      <h3>{heading}</h3>
      {choices.map(([key, label, hint]) => (
        <label key={key}>
          <input type="checkbox" checked={options[key]} onChange={() => setOptions({ ...options, [key]: !options[key] })} />
          <span>
            {label}
            <small>{hint}</small>
          </span>
        </label>
      ))}
    </div>
  );
}

export default function BillingSummary({ data, writer }: Pick<ViewSlices, "data" | "writer">) {
  const { scope } = useCockpitProjectScope();
  const providerStore = useProviderStore();
  const appMode = data.appMode;
  const live = appMode === "live";
  const [source, setSource] = useState<Source>("api");
  const [focus, setFocus] = useState("global");
  const [period, setPeriod] = useState<Period>("thisMonth");
  const [projectScope, setProjectScope] = useState(false);
  const [project, setProject] = useState("all");
  const [pickerOpen, setPickerOpen] = useState(false);
  const [editorOpen, setEditorOpen] = useState(false);
  const [advancedOpen, setAdvancedOpen] = useState(false);
  const [copied, setCopied] = useState(false);
  const [printRound, setPrintRound] = useState(0);
  const [options, setOptions] = useState<ViewOptions>(NO_OPTIONS);
  const [stored, setStored] = useState<PlanStore>(() => localPlans(appMode));
  const picker = useRef<HTMLDivElement>(null);

  useEffect(() => {
    setStored(localPlans(appMode));
    if (appMode !== "live") setEditorOpen(false);
  }, [appMode]);

  // The plans button elsewhere in the window asks for the editor.
  useEffect(() => {
    const open = () => {
      if (appMode === "live") setEditorOpen(true);
    };
    window.addEventListener("open-frontier-plans", open);
    return () => window.removeEventListener("open-frontier-plans", open);
  }, [appMode]);

  // A selected project that disappears takes the project scope with it.
  const projects = data.projects;
  useEffect(() => {
    if (project !== "all" && !(projects && Object.hasOwn(projects, project))) {
      setProject("all");
      setProjectScope(false);
    }
  }, [projects, project]);

  useEffect(() => {
    if (!pickerOpen) return undefined;
    const click = (e: MouseEvent) => {
      if (picker.current && !picker.current.contains(e.target as Node)) setPickerOpen(false);
    };
    const key = (e: KeyboardEvent) => {
      if (e.key === "Escape") setPickerOpen(false);
    };
    document.addEventListener("mousedown", click);
    document.addEventListener("keydown", key);
    return () => {
      document.removeEventListener("mousedown", click);
      document.removeEventListener("keydown", key);
    };
  }, [pickerOpen]);

  useEffect(() => {
    if (!copied) return undefined;
    const t = setTimeout(() => setCopied(false), 2000);
    return () => clearTimeout(t);
  }, [copied]);

  const plans = useMemo(() => billingPlans(appMode, stored), [appMode, stored]);
  const activeProviders = providerStore?.snapshot.state.activeProviders ?? [];
  const records = data.records;
  const sel: Selection = { source, focus, period, projectScope, project, options };
  const keyed = live ? keyedProviders(writer.settings, records.backgroundStatus) : undefined;
  const billingInputs: BillingInputs = {
    appMode,
    spending: records.spending,
    stats: records.stats,
    frontierStats: records.frontierStats,
    frontierLimits: records.frontierLimits,
    projects,
    activeProviders,
    keyedProviders: keyed,
    plans,
    now: new Date(),
  };
  // The demo modes redraw the window on every step of their clocks, mostly
  // with the same figures: the slice is worked out again only when what it
  // reads changed, and a result equal to the one shown is the one shown, so
  // the table and the chips are not drawn again for the same picture.
  const shown = useRef<{ model: BillingModel; chips: Chip[] } | null>(null);
  const { model, chips } = useMemo(() => {
    const next = billingModel(billingInputs, sel);
    const worked = { model: next, chips: providerChips(next.slice, billingInputs, next.project, next.focus) };
    if (shown.current === null || !sameJson(shown.current, worked)) shown.current = worked;
    return shown.current;
  }, [
    appMode,
    records.spending,
    records.stats,
    records.frontierStats,
    records.frontierLimits,
    // The projects count only for a project scope; the demo moves their
    // spend on every step.
    projectScope ? projects : null,
    activeProviders.join(","),
    keyed?.join(","),
    plans,
    source,
    focus,
    period,
    projectScope,
    project,
    options,
  ]);
  const report = () => buildReport(model, appMode, new Date());

  // Printing renders the report document (kept, hidden on screen, for an
  // engine that prints after the call returns), then asks for the print
  // dialog. The title reads "Billing Report" until the print has ended.
  useEffect(() => {
    if (printRound === 0) return undefined;
    const title = document.title;
    const restore = () => {
      document.title = title;
    };
    const t = setTimeout(() => {
      document.title = "Billing Report";
      window.addEventListener("afterprint", restore, { once: true });
      window.print();
    }, 0);
    return () => {
      clearTimeout(t);
      window.removeEventListener("afterprint", restore);
      restore();
    };
  }, [printRound]);

  const chooseProject = (name: string) => {
    setProject(name);
    setProjectScope(true);
    setPickerOpen(false);
  };
  const names = projectNames(projects);
  const selectedName = model.project ? (model.project.name === "all" ? "ALL PROJECTS" : model.project.name) : null;
  const showcase = appMode === "showcase";
  const configured = model.frontier.filter((f) => f.plan.configured);
  const provenance = live && source !== "frontier" ? sliceProvenance(model.slice) : null;

  return (
    <div class="billing-view" data-scope={scope.mode}>
      <style>{BILLING_STYLES + PLAN_EDITOR_STYLES}</style>
      <header class="billing-head">
        <h2>BILLING COMMAND CENTER</h2>
        <p>Mode-aware billing workspace</p>
      </header>

      <div class="billing-bar" role="tablist" aria-label="Billing source">
        {SOURCES.map(([id, label]) => (
          <button type="button" key={id} role="tab" aria-selected={source === id} class={source === id ? "active" : ""} onClick={() => setSource(id)}>
            {label}
          </button>
        ))}
      </div>
      <div class="billing-bar billing-providers">
        <button type="button" class={model.focus === "global" ? "active" : ""} onClick={() => setFocus("global")}>
          GLOBAL
        </button>
        {model.inUse.map((p) => (
          <button type="button" key={p} class={model.focus === p ? "active" : ""} style={{ color: providerColour(p) }} onClick={() => setFocus(p)}>
            {providerName(p)}
          </button>
        ))}
      </div>
      <div class="billing-bar billing-periods">
        {PERIODS.map(([id, label]) => (
          <button type="button" key={id} class={period === id ? "active" : ""} onClick={() => setPeriod(id)}>
            {label}
          </button>
        ))}
        <span class="sep" />
        <div class="billing-picker" ref={picker}>
          <button type="button" aria-expanded={pickerOpen} onClick={() => setPickerOpen(!pickerOpen)}>
            {`PROJECT${selectedName ? ` · ${selectedName}` : ""}`}
          </button>
          {pickerOpen ? (
            <ul>
              {["all", ...names].map((name) => {
                const chosen = projectScope && project === name;
                return (
                  <li key={name}>
                    <button type="button" onClick={() => chooseProject(name)}>
                      <span>{name === "all" ? "ALL PROJECTS" : name}</span>
                      {chosen ? <em>SELECTED</em> : null}
                    </button>
                  </li>
                );
              })}
            </ul>
          ) : null}
        </div>
        {projectScope ? (
          <button type="button" onClick={() => setProjectScope(false)}>
            CLEAR PROJECT
          </button>
        ) : null}
        <span class="billing-state">{pickerState(model.project, model.focus)}</span>
      </div>

      <div class="billing-scope">
        {`SCOPE · ${scopeLine(model.project, model.focus)}`}
        {model.project ? null : <small>All Projects is available as an explicit project scope, separate from global/provider aggregate context.</small>}
      </div>

      <div class="billing-cards">
        {model.cards.map((c) => (
          <div class="billing-card" key={c.title}>
            <span>{c.title}</span>
            <strong>{c.value}</strong>
            <small>{c.sub}</small>
          </div>
        ))}
      </div>

      {source === "api" && model.project ? (
        <p class="billing-note">ℹ ESTIMATED — Project spend is based on allocation ratios, not per-request attribution.</p>
      ) : null}

      {live && source !== "frontier" && model.live && provenance ? (
        <section class="billing-box billing-provenance">
          <h3>[LIVE] API PROVENANCE</h3>
          <p>
            <span class="billing-tag">{model.live.label}</span> {model.live.detail}
          </p>
          <p>
            <span class="billing-tag">{provenance.label}</span> {sliceProvenanceLine(model.slice, source)}
          </p>
        </section>
      ) : null}

      {source !== "api" ? (
        <section class="billing-box billing-plans">
          <h3>ACTIVE PLANS</h3>
          <p>{showcase ? "Curated showcase plan context." : "Configured Zodovira plans currently visible in Billing."}</p>
          {configured.length ? (
            <ul>
              {configured.map((f) => (
                <li
                  key={f.provider}
                >{`${f.name}: ${f.plan.label} · ${f.contextType}${f.plan.fee !== null ? ` · $${fixed(f.plan.fee, 2)}` : ""} · ${f.cycleType} · ${f.resetText}`}</li>
              ))}
            </ul>
          ) : (
            <p>
              {showcase
                ? "Showcase seeded plans are unavailable for the current provider scope."
                : "No Zodovira plans configured for the current provider scope."}
            </p>
          )}
          <div>
            {showcase ? (
              <button type="button" disabled title="Showcase plans are read-only">
                🔒 SHOWCASE PLANS LOCKED
              </button>
            ) : live ? (
              <button type="button" title="Manage Zodovira plan configuration" onClick={() => setEditorOpen(true)}>
                ⚙ MANAGE PLANS
              </button>
            ) : null}
          </div>
          <p>Zodovira values are browser-observed usage valued at API rates with saved plan context. They are not invoice history.</p>
          {source === "combined" ? <p>Combined view keeps billed API spend separate; exposure only adds plan or equivalent context as an estimate.</p> : null}
          <p>Provider plan resets shown here are provider-defined billing-cycle context. They do not define Vexa global monthly budget resets.</p>
          {model.project ? <p>Project filtering only limits which providers are in view; Zodovira usage is not attributed per project.</p> : null}
          {period === "last30" ? (
            <p>Last 30 Days currently falls back to current-month Zodovira summary because exact daily browser billing history does not exist yet.</p>
          ) : null}
        </section>
      ) : null}

      {source === "api" ? (
        <div class="billing-chips">
          <ProviderChips chips={chips} />
        </div>
      ) : null}

      <BillingTable model={model} />

      <div class="billing-exports">
        <button type="button" onClick={() => setPrintRound(printRound + 1)}>
          📄 PDF
        </button>
        <button type="button" onClick={() => downloadText(reportCsv(report()), csvFileName(source, period), "text/csv;charset=utf-8")}>
          📊 RAW CSV
        </button>
        <button
          type="button"
          onClick={() => {
            void copyText(reportMarkdown(report())).then((ok) => setCopied(ok));
          }}
        >
          {copied ? "✓ COPIED" : "📋 COPY REPORT"}
        </button>
        <button type="button" aria-expanded={advancedOpen} onClick={() => setAdvancedOpen(!advancedOpen)}>
          ⚙ ADVANCED VIEW + EXPORT
        </button>
      </div>

      {advancedOpen ? (
        <section class="billing-box billing-advanced">
          {source === "api" ? <OptionChecks heading="VIEW COLUMNS" choices={COLUMN_OPTIONS} options={options} setOptions={setOptions} /> : null}
          <OptionChecks heading="EXPORT APPENDICES" choices={APPENDIX_OPTIONS} options={options} setOptions={setOptions} />
          {source !== "frontier" && ["google", "anthropic", "openai"].includes(model.focus) ? <ModelPricing provider={model.focus} /> : null}
        </section>
      ) : null}

      {editorOpen && live ? (
        <PlanEditor
          currentConfig={null}
          allPlanConfigs={stored}
          preSelectedProvider={model.focus === "global" ? null : model.focus}
          onClose={() => setEditorOpen(false)}
          onSave={(config: FrontierPlanConfig) => {
            const next = { ...stored, [config.provider]: config };
            setStored(next);
            writePlanStore(appMode, next, localStorage);
            setEditorOpen(false);
          }}
        />
      ) : null}

      {printRound > 0 ? <PrintedReport report={printReport(report(), model)} /> : null}
    </div>
  );
}
