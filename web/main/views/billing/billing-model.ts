// The Billing view's slice of the main window's records: the period, the
// providers in view, the billed API rows (with project allocation), the
// Zodovira plan rows, the combined rows, the cards and the provenance lines.
// Unknown stays unknown: an amount without evidence is null, and a sum with
// unknown or partial parts is marked partial (shown as a lower bound).
import { asObject, isObject, numericOr, numericOrNull, objectOrNull } from "../../../runtime/json";
import { madeOnFirstUse } from "../../../runtime/made-on-first-use";
import { PROVIDER_REGISTRY, findPlan, resolvePlanPrice, type FrontierPlanConfig, type PlanStore } from "../../shared";
import { DEFAULT_PLAN_TRACKERS } from "../../../modules/useCockpitProjectScope/index";

export type Source = "api" | "frontier" | "combined";
export type Period = "thisMonth" | "last7" | "last30";

export interface Amount {
  value: number | null;
  partial: boolean;
}

export interface ViewOptions {
  showPercentOfTotal: boolean;
  showCumulative: boolean;
  showDayDelta: boolean;
  includeWeeklyAgg: boolean;
  includeMonthlyAgg: boolean;
  splitByProvider: boolean;
  includeModelBreakdown: boolean;
}

export const NO_OPTIONS: Readonly<ViewOptions> = Object.freeze({
  showPercentOfTotal: false,
  showCumulative: false,
  showDayDelta: false,
  includeWeeklyAgg: false,
  includeMonthlyAgg: false,
  splitByProvider: false,
  includeModelBreakdown: false,
});

export interface Selection {
  source: Source;
  focus: string; // "global" or a provider key
  period: Period;
  projectScope: boolean;
  project: string; // "all" or a project name
  options: ViewOptions;
}

export interface BillingInputs {
  appMode: string;
  spending: readonly unknown[];
  stats: unknown;
  frontierStats: unknown;
  frontierLimits: unknown;
  projects: Record<string, unknown> | null;
  activeProviders: readonly string[];
  // The providers whose key the service holds or reads from its
  // environment. Absent where every listed provider is set up (the demo
  // modes' simulated providers); a provider without a key is listed because
  // it is active by default, not because anyone configured it.
  keyedProviders?: readonly string[];
  plans: PlanStore;
  now: Date;
}

export function round4(value: number): number {
  return Math.round(value * 1e4) / 1e4;
}

const KNOWN_ZERO: Amount = Object.freeze({ value: 0, partial: false });
const UNKNOWN: Amount = Object.freeze({ value: null, partial: false });

// Unknown when every part is unknown (or there is none); partial when any
// part is unknown or partial.
export function sumAmounts(parts: readonly Amount[]): Amount {
  let value: number | null = null;
  let partial = false;
  for (const p of parts) {
    if (p.value === null) partial = true;
    else value = (value ?? 0) + p.value;
    if (p.partial) partial = true;
  }
  return { value: value === null ? null : round4(value), partial: value === null ? false : partial };
}

// Rounded half away from zero at the given decimals (toFixed alone rounds
// the binary value, so 1.11875 would read 1.1187).
export function fixed(value: number, decimals: number): string {
  const f = 10 ** decimals;
  return (Math.round(value * f + Math.sign(value) * 1e-9) / f).toFixed(decimals);
}

export function moneyText(amount: Amount, decimals: number): string {
  if (amount.value === null) return "—";
  return `${amount.partial ? "≥" : ""}$${fixed(amount.value, decimals)}`;
}

export function countText(value: number | null): string {
  if (value === null) return "—";
  if (value >= 1e6) return `${(value / 1e6).toFixed(1)}M`;
  if (value >= 1e3) return `${(value / 1e3).toFixed(1)}k`;
  return String(Math.round(value));
}

export function providerName(key: string): string {
  return PROVIDER_REGISTRY[key]?.name ?? key.toUpperCase();
}

export function providerColour(key: string): string {
  return PROVIDER_REGISTRY[key]?.color ?? "#94A3B8";
}

function inRegistry(key: string): boolean {
  return Object.hasOwn(PROVIDER_REGISTRY, key);
}

// ---- period and row dates ---------------------------------------------------

export interface PeriodRange {
  start: Date;
  end: Date;
  label: string;
}

// The slice is worked out on every change of the records: a toLocale*String
// call with options builds a new formatter each time, so the formats are kept.
const dayMonthYear = madeOnFirstUse(() => new Intl.DateTimeFormat("en-US", { month: "short", day: "2-digit", year: "numeric" }));
const resetMoment = madeOnFirstUse(() => new Intl.DateTimeFormat("en-US", { month: "short", day: "numeric", hour: "numeric", minute: "2-digit" }));

function dateLabel(d: Date): string {
  return dayMonthYear().format(d);
}

export function periodRange(period: Period, now: Date): PeriodRange {
  const end = new Date(now.getFullYear(), now.getMonth(), now.getDate(), 23, 59, 59, 999);
  const back = period === "last7" ? 6 : period === "last30" ? 29 : null;
  const start = back === null ? new Date(now.getFullYear(), now.getMonth(), 1) : new Date(now.getFullYear(), now.getMonth(), now.getDate() - back);
  return { start, end, label: `${dateLabel(start)} - ${dateLabel(end)}` };
}

const MONTHS = ["jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"];
const ISO_DAY = /^(\d{4})-(\d{2})-(\d{2})$/;
const MONTH_DAY = /^([A-Za-z]{3})[A-Za-z]*\.?\s+(\d{1,2})$/;
const DAY_MS = 24 * 3600 * 1000;

// An ISO day is that day; a short month and day is that day of this year,
// or of the previous year when it would lie more than a day ahead.
export function rowDate(text: unknown, now: Date): Date | null {
  if (typeof text !== "string") return null;
  const t = text.trim();
  const iso = ISO_DAY.exec(t);
  if (iso) {
    const d = new Date(Number(iso[1]), Number(iso[2]) - 1, Number(iso[3]), 12);
    return d.getMonth() === Number(iso[2]) - 1 ? d : null;
  }
  const md = MONTH_DAY.exec(t);
  if (!md) return null;
  const month = MONTHS.indexOf(md[1].toLowerCase());
  if (month < 0) return null;
  const day = Number(md[2]);
  let d = new Date(now.getFullYear(), month, day, 12);
  if (d.getTime() - now.getTime() > DAY_MS) d = new Date(now.getFullYear() - 1, month, day, 12);
  return d.getDate() === day ? d : null;
}

// ---- projects ---------------------------------------------------------------

export interface ProjectScope {
  name: string; // "all" or the project's name
  // Per provider the project's cost: a number, null when unknown.
  costs: Record<string, number | null>;
  spent: number | null;
}

function projectCosts(record: unknown): Record<string, number | null> {
  const out: Record<string, number | null> = {};
  for (const [p, entry] of Object.entries(asObject(asObject(record).providers))) {
    const e = asObject(entry);
    out[p] = Object.hasOwn(e, "cost") ? numericOrNull(e.cost) : 0;
  }
  return out;
}

export function projectNames(projects: Record<string, unknown> | null): string[] {
  return Object.keys(projects ?? {}).sort((a, b) => a.localeCompare(b));
}

// The selected project, or every project summed for "all"; null when no
// project is selected or the named one is gone.
export function selectedProject(sel: Selection, projects: Record<string, unknown> | null): ProjectScope | null {
  if (!sel.projectScope || !projects) return null;
  if (sel.project !== "all") {
    if (!Object.hasOwn(projects, sel.project)) return null;
    const record = projects[sel.project];
    return { name: sel.project, costs: projectCosts(record), spent: numericOrNull(asObject(record).spent) };
  }
  const costs: Record<string, number | null> = {};
  let spent: number | null = null;
  for (const record of Object.values(projects)) {
    for (const [p, c] of Object.entries(projectCosts(record))) {
      if (!Object.hasOwn(costs, p)) costs[p] = c;
      else costs[p] = costs[p] === null || c === null ? null : (costs[p] as number) + c;
    }
    const s = numericOrNull(asObject(record).spent);
    if (s !== null) spent = (spent ?? 0) + s;
  }
  return { name: "all", costs, spent };
}

// The plans Billing reads: the mode's store, or in showcase, while that is
// empty, the seeded showcase plans.
export function billingPlans(appMode: string, stored: PlanStore): PlanStore {
  if (appMode !== "showcase" || Object.keys(stored).length > 0) return stored;
  return Object.fromEntries(
    Object.entries(DEFAULT_PLAN_TRACKERS).map(([provider, t]) => [
      provider,
      { provider, presetId: t.preset, tokens: t.tokens, startDate: t.startDate, priceUsd: null },
    ]),
  );
}

// ---- provider lists ---------------------------------------------------------

function unique(keys: Iterable<string>): string[] {
  return [...new Set(keys)].filter(inRegistry);
}

export function apiProviders(inputs: BillingInputs, project: ProjectScope | null): string[] {
  const keys: string[] = [...inputs.activeProviders, ...Object.keys(asObject(asObject(inputs.stats).providers))];
  for (const row of inputs.spending) keys.push(...Object.keys(asObject(row)));
  if (project) keys.push(...Object.keys(project.costs));
  return unique(keys);
}

export function frontierProviders(inputs: BillingInputs): string[] {
  return unique([...Object.keys(asObject(asObject(inputs.frontierStats).providers)), ...Object.keys(inputs.plans)]);
}

export function providersInUse(source: Source, inputs: BillingInputs, project: ProjectScope | null): string[] {
  const api = apiProviders(inputs, project);
  const frontier = frontierProviders(inputs);
  const list = source === "api" ? api : source === "frontier" ? frontier : unique([...api, ...frontier]);
  return project ? list.filter((p) => Object.hasOwn(project.costs, p)) : list;
}

export function effectiveFocus(focus: string, inUse: readonly string[]): string {
  return focus !== "global" && inUse.includes(focus) ? focus : "global";
}

// ---- API rows ---------------------------------------------------------------

export type CaptureKind = "proxy_request" | "polling_admin" | "assistant_cloud" | "legacy_unknown";
export const CAPTURE_KINDS: readonly CaptureKind[] = ["proxy_request", "polling_admin", "assistant_cloud", "legacy_unknown"];

export interface ApiRow {
  date: string;
  day: Date;
  amount: Amount;
  providers: Record<string, Amount>;
  // Per provider and capture method the stored spend (null when unknown).
  capture: Record<string, Partial<Record<CaptureKind, number | null>>>;
  percentOfTotal: number | null;
  cumulative: Amount;
  dayDelta: number | null;
}

export interface ApiSlice {
  visible: string[];
  rows: ApiRow[];
  total: Amount;
  providerTotals: Record<string, Amount>;
  estimated: boolean;
  emptyText: string | null;
  ratios: Record<string, number | null> | null;
}

export const NO_API_ROWS_TEXT = "No billed API spend recorded for this period.";

function readRow(raw: unknown, visible: readonly string[], now: Date): Omit<ApiRow, "percentOfTotal" | "cumulative" | "dayDelta"> | null {
  const row = asObject(raw);
  const day = rowDate(row.date, now);
  if (!day) return null;
  const marks = objectOrNull(row.providers_partial);
  const providers: Record<string, Amount> = {};
  const capture: ApiRow["capture"] = {};
  const methods = asObject(row.__capture);
  for (const p of visible) {
    if (!Object.hasOwn(row, p)) continue;
    const value = numericOrNull(row[p]);
    const marked = marks ? marks[p] === true : row.amount_partial === true;
    providers[p] = { value: value === null ? null : round4(value), partial: value !== null && marked };
    const spend = asObject(methods[p]);
    capture[p] = {};
    for (const kind of CAPTURE_KINDS) if (Object.hasOwn(spend, kind)) capture[p][kind] = numericOrNull(spend[kind]);
  }
  const parts = Object.values(providers);
  // The service's row for a day without stored rows: no data, not a known $0,
  // so it is no row of the slice (nor a day of its run rate).
  if (parts.length === 0 && Object.hasOwn(row, "amount") && row.amount === null) return null;
  return { date: String(row.date), day, amount: parts.length ? sumAmounts(parts) : KNOWN_ZERO, providers, capture };
}

function scaleAmount(a: Amount, ratio: number | null): Amount {
  if (a.value === null) return a;
  if (ratio === null) return { value: null, partial: false };
  return { value: round4(a.value * ratio), partial: a.partial };
}

export function apiSlice(inputs: BillingInputs, sel: Selection, project: ProjectScope | null, inUse: readonly string[], focus: string): ApiSlice {
  const api = apiProviders(inputs, project);
  const visible = focus === "global" ? inUse.filter((p) => api.includes(p)) : [focus];
  const empty = (text: string, estimated: boolean): ApiSlice => ({
    visible,
    rows: [],
    total: UNKNOWN,
    providerTotals: {},
    estimated,
    emptyText: text,
    ratios: null,
  });
  if (project && Object.keys(project.costs).length === 0) return empty("No providers assigned to this project.", true);
  const range = periodRange(sel.period, inputs.now);
  let rows = inputs.spending
    .map((r) => readRow(r, visible, inputs.now))
    .filter((r): r is NonNullable<typeof r> => r !== null && r.day >= range.start && r.day <= range.end)
    .sort((a, b) => a.day.getTime() - b.day.getTime());
  if (rows.length === 0) return empty(NO_API_ROWS_TEXT, project !== null);

  let ratios: Record<string, number | null> | null = null;
  if (project) {
    ratios = {};
    for (const p of visible) {
      const stated = Object.hasOwn(project.costs, p) ? project.costs[p] : 0;
      const cost = stated === null ? null : Math.max(0, stated);
      const amounts = rows.map((r) => r.providers[p]).filter((a): a is Amount => a !== undefined);
      const doubtful = amounts.some((a) => a.value === null || a.partial);
      const sum = amounts.reduce((s, a) => s + (a.value ?? 0), 0);
      ratios[p] = cost === null || doubtful || sum === 0 ? null : Math.min(1, cost / sum);
    }
    const usable = Object.values(ratios).some((r) => r === null || r > 0);
    if (!usable) return { ...empty("No estimated project billing allocation is available for this period.", true), ratios };
    const scale = ratios;
    rows = rows.map((r) => {
      const providers = Object.fromEntries(Object.entries(r.providers).map(([p, a]) => [p, scaleAmount(a, scale[p] ?? null)]));
      const parts = Object.values(providers);
      return { ...r, providers, amount: parts.length ? sumAmounts(parts) : KNOWN_ZERO };
    });
  }

  const total = sumAmounts(rows.map((r) => r.amount));
  const providerTotals: Record<string, Amount> = {};
  for (const p of visible) {
    const parts = rows.map((r) => r.providers[p]).filter((a): a is Amount => a !== undefined);
    providerTotals[p] = parts.length ? sumAmounts(parts) : KNOWN_ZERO;
  }
  let running: number | null = null;
  let runningPartial = false;
  let previous: Amount | null = null;
  const out: ApiRow[] = rows.map((r) => {
    if (r.amount.value === null || r.amount.partial) runningPartial = true;
    if (r.amount.value !== null) running = round4((running ?? 0) + r.amount.value);
    const clean = (a: Amount | null) => a !== null && a.value !== null && !a.partial;
    const percentOfTotal =
      clean(r.amount) && clean(total) && (total.value as number) > 0 ? Math.round(((r.amount.value as number) / (total.value as number)) * 1e4) / 100 : null;
    const dayDelta = clean(r.amount) && clean(previous) ? round4((r.amount.value as number) - (previous?.value as number)) : null;
    previous = r.amount;
    return { ...r, percentOfTotal, cumulative: { value: running, partial: running !== null && runningPartial }, dayDelta };
  });
  return { visible, rows: out, total, providerTotals, estimated: project !== null, emptyText: null, ratios };
}

// ---- provenance -------------------------------------------------------------

export interface Provenance {
  label: string;
  detail: string;
}

const COUNT_PARTS: Record<CaptureKind, string> = {
  proxy_request: " proxy-captured requests",
  polling_admin: " admin-polled requests",
  assistant_cloud: " Vexa Assistant cloud requests",
  legacy_unknown: " legacy API rows",
};

const SPEND_PARTS: Record<CaptureKind, string> = {
  proxy_request: " proxy-captured API spend",
  polling_admin: " admin-polled API spend",
  assistant_cloud: " Vexa Assistant cloud API spend",
  legacy_unknown: " legacy API spend",
};

function labelOf(present: readonly CaptureKind[]): string {
  const main = present.filter((k) => k !== "legacy_unknown");
  if (main.length >= 2) return "[LIVE] MIX";
  if (main[0] === "proxy_request") return "[LIVE] PROXY";
  if (main[0] === "polling_admin") return "[LIVE] POLL";
  if (main[0] === "assistant_cloud") return "[LIVE] ASSIST";
  return present.length ? "[LIVE] LEGACY" : "[LIVE] EMPTY";
}

export function storedCaptureCounts(stats: unknown): Record<CaptureKind, number> {
  const methods = asObject(asObject(asObject(stats).telemetry).capture_methods);
  const out = {} as Record<CaptureKind, number>;
  for (const k of CAPTURE_KINDS) out[k] = numericOr(asObject(methods[k]).stored_requests, 0);
  return out;
}

// What the stored live rows are made of.
export function liveProvenance(stats: unknown): Provenance {
  const counts = storedCaptureCounts(stats);
  const present = CAPTURE_KINDS.filter((k) => counts[k] > 0);
  const label = labelOf(present);
  if (label === "[LIVE] EMPTY") return { label, detail: "No proxy-captured or admin-polled live API rows are stored yet." };
  const parts = present.map((k) => `${counts[k]}${COUNT_PARTS[k]}`);
  const detail =
    label === "[LIVE] MIX" ? `Live API history intentionally combines ${parts.join(" with ")}.` : `Live API history comes from ${parts.join(" with ")}.`;
  return { label, detail };
}

// What the visible rows' spend came through, scaled like the rows.
export function sliceProvenance(slice: ApiSlice): Provenance {
  const sums = {} as Record<CaptureKind, Amount[]>;
  for (const k of CAPTURE_KINDS) sums[k] = [];
  for (const row of slice.rows) {
    for (const [p, methods] of Object.entries(row.capture)) {
      const ratio = slice.ratios ? (slice.ratios[p] ?? null) : 1;
      // A day whose amount for the provider is a lower bound makes its method sums one too.
      const day = row.providers[p];
      const partial = day ? day.partial || day.value === null : false;
      for (const k of CAPTURE_KINDS) {
        const v = methods[k];
        if (v === undefined || v === 0) continue;
        sums[k].push(scaleAmount({ value: v, partial: partial && v !== null }, ratio));
      }
    }
  }
  const present = CAPTURE_KINDS.filter((k) => sums[k].length > 0);
  if (present.length === 0) return { label: "[LIVE] EMPTY", detail: "No live API spend is visible in the current Billing slice." };
  const parts = present.map((k) => {
    const s = sumAmounts(sums[k]);
    return `${s.value === null ? "unknown" : `${s.partial ? "≥" : ""}$${fixed(s.value, 4)}`}${SPEND_PARTS[k]}`;
  });
  let detail = `Current Billing slice shows ${parts.join(" with ")}.`;
  if (slice.estimated) detail += " Project scope is estimated via provider allocation ratios, and provenance spend is scaled by the same visible slice.";
  return { label: labelOf(present), detail };
}

export function sliceProvenanceLine(slice: ApiSlice, source: Source): string {
  const tail =
    source === "combined"
      ? " Combined view keeps the API portion billed and separate from Zodovira equivalent/plan context."
      : " Zodovira/browser telemetry never appears in this API-only table.";
  return sliceProvenance(slice).detail + tail;
}

export function apiEmptyText(inputs: BillingInputs, slice: ApiSlice, frontierCount: number): string | null {
  if (slice.rows.length > 0) return null;
  if (inputs.appMode !== "live") return slice.emptyText ?? "No demo API spend recorded for this period.";
  if (slice.emptyText && slice.emptyText !== NO_API_ROWS_TEXT) return slice.emptyText;
  const counts = storedCaptureCounts(inputs.stats);
  if (CAPTURE_KINDS.some((k) => counts[k] > 0))
    return "Live API telemetry exists, but nothing falls inside the current date range, provider scope, or project scope.";
  let text = "No live API spend is stored for this view yet. This panel only uses source=live API rows from proxy_request and/or polling_admin.";
  if (frontierCount > 0) text += " Zodovira/browser telemetry is tracked separately; switch to FRONTIER or COMBINED if that is the only signal available.";
  return text;
}

// ---- Zodovira rows ----------------------------------------------------------

export interface PlanInfo {
  configured: boolean;
  status: "CONFIGURED" | "UNCONFIGURED";
  label: string;
  startDate: string | null;
  fee: number | null;
}

export interface FrontierRow {
  provider: string;
  name: string;
  equivalent: Amount;
  observedTokens: number | null;
  plan: PlanInfo;
  contextType: string;
  cycleType: string;
  nextReset: string | null;
  nextResetMs: number | null;
  resetText: string;
  timerTokens: number | null;
  timerActive: boolean;
}

const TIMER_KEYS: Record<string, string> = { anthropic: "claude", openai: "chatgpt", google: "gemini" };

function singleDollarAmount(text: string): number | null {
  const found = [...text.matchAll(/\$(\d+(?:\.\d+)?)/g)];
  return found.length === 1 ? Number(found[0][1]) : null;
}

export function planInfo(provider: string, config: FrontierPlanConfig | undefined): PlanInfo {
  if (!config || !isObject(config)) return { configured: false, status: "UNCONFIGURED", label: "No plan configured", startDate: null, fee: null };
  const preset = findPlan(provider, config.presetId);
  const tokens = numericOr(config.tokens, 0);
  const label = preset?.name ?? (tokens > 0 ? "Custom budget" : "Dynamic / unmetered plan");
  const fee = resolvePlanPrice({ ...config, provider }, preset).priceUsd ?? singleDollarAmount(label);
  const startDate = typeof config.startDate === "string" && config.startDate !== "" ? config.startDate : null;
  return { configured: true, status: "CONFIGURED", label, startDate, fee };
}

function contextTypeOf(plan: PlanInfo): string {
  if (plan.fee !== null) return "Subscription plan";
  if (plan.label.toLowerCase().includes("custom budget")) return "Usage-based API plan";
  return "Preset browser plan";
}

function cycleTypeOf(provider: string, timerActive: boolean): string {
  if (provider === "anthropic") return "Rolling 5h window";
  if (provider === "openai") return timerActive ? "Windowed 3h cycle" : "Subscription cycle";
  if (provider === "google") return timerActive ? "Windowed 6h cycle" : "Subscription cycle";
  return "Provider-defined window";
}

export function resetTimeText(ms: number): string {
  return resetMoment().format(new Date(ms)).replace(",", " ·");
}

export function frontierRows(inputs: BillingInputs, sel: Selection, scope: readonly string[]): FrontierRow[] {
  const stats = asObject(asObject(inputs.frontierStats).providers);
  const limits = asObject(inputs.frontierLimits);
  return scope.map((provider) => {
    const s = asObject(stats[provider]);
    const cost = numericOrNull(s.cost);
    const requests = numericOrNull(s.requests);
    const tokens = numericOrNull(s.tokens);
    const equivalent: Amount =
      cost !== null ? { value: cost, partial: s.cost_partial === true } : requests === 0 && (tokens === 0 || tokens === null) ? KNOWN_ZERO : UNKNOWN;
    const windows = asObject(s.windows);
    const observedTokens = sel.period === "last7" ? numericOrNull(windows.seven_days_tokens) : (numericOrNull(windows.month_tokens) ?? tokens);
    const plan = planInfo(provider, inputs.plans[provider]);
    const timer = asObject(limits[TIMER_KEYS[provider] ?? ""]);
    // Stored as a flag or as 1/0.
    const timerActive = timer.limit_active === true || timer.limit_active === 1;
    const refresh = numericOrNull(timer.refresh_at);
    const nextResetMs = timerActive && refresh !== null ? refresh * 1000 : null;
    const nextReset = nextResetMs === null ? null : resetTimeText(nextResetMs);
    return {
      provider,
      name: providerName(provider),
      equivalent,
      observedTokens,
      plan,
      contextType: contextTypeOf(plan),
      cycleType: cycleTypeOf(provider, timerActive),
      nextReset,
      nextResetMs,
      resetText: nextReset ? `Reset: ${nextReset}` : "Reset: provider-defined window",
      timerTokens: numericOrNull(timer.estimated_tokens),
      timerActive,
    };
  });
}

// ---- combined rows ----------------------------------------------------------

export interface CombinedRow {
  provider: string;
  name: string;
  api: Amount;
  equivalent: Amount;
  fee: number | null;
  exposure: Amount;
  planContext: string;
  resetText: string;
}

export function combinedRows(slice: ApiSlice, frontier: readonly FrontierRow[]): CombinedRow[] {
  return frontier.map((f) => {
    const api = slice.providerTotals[f.provider] ?? (slice.rows.length > 0 ? KNOWN_ZERO : UNKNOWN);
    let exposure: Amount;
    if (api.value === null) exposure = UNKNOWN;
    else if (f.plan.fee !== null) exposure = { value: round4(api.value + f.plan.fee), partial: api.partial };
    else if (f.equivalent.value === null) exposure = { value: api.value, partial: true };
    else exposure = { value: round4(api.value + f.equivalent.value), partial: api.partial || f.equivalent.partial };
    const planContext = f.plan.fee !== null ? `${fixed(f.plan.fee, 2)} encoded plan fee` : f.plan.configured ? f.plan.label : "No plan configured";
    return { provider: f.provider, name: f.name, api, equivalent: f.equivalent, fee: f.plan.fee, exposure, planContext, resetText: f.resetText };
  });
}

// ---- cards ------------------------------------------------------------------

export interface Card {
  title: string;
  value: string;
  sub: string;
}

function daysInMonth(d: Date): number {
  return new Date(d.getFullYear(), d.getMonth() + 1, 0).getDate();
}

export function apiCards(slice: ApiSlice, project: ProjectScope | null, focus: string, end: Date): Card[] {
  const days = Math.max(1, slice.rows.length);
  const total: Amount = project && focus === "global" && project.spent !== null && project.spent > 0 ? { value: project.spent, partial: false } : slice.total;
  const month = daysInMonth(end);
  const per = (factor: number): Amount => (total.value === null ? total : { value: (total.value / days) * factor, partial: total.partial });
  return [
    { title: "CURRENT BILL", value: moneyText(total, 4), sub: `${days} days in view` },
    { title: "PROJECTED MONTHLY", value: moneyText(per(month), 2), sub: `${month} day estimate` },
    { title: "DAILY RUN RATE", value: moneyText(per(1), 4), sub: "avg cost per day" },
  ];
}

export function frontierCards(rows: readonly FrontierRow[], focus: string, period: Period): Card[] {
  if (focus !== "global" && rows.length === 1) {
    const r = rows[0];
    return [
      {
        title: "OWED / PLAN CONTEXT",
        value: r.plan.fee !== null ? moneyText({ value: r.plan.fee, partial: false }, 2) : moneyText(r.equivalent, 2),
        sub: r.plan.fee !== null ? "subscription fee encoded in saved plan" : "Zodovira usage shown as API-equivalent only",
      },
      { title: "PLAN STATUS", value: r.plan.status, sub: `${r.plan.label} · ${r.contextType}` },
      { title: "RESET / CYCLE", value: r.nextReset ?? r.plan.startDate ?? "—", sub: `${r.cycleType} · ${r.resetText}` },
    ];
  }
  const fees = rows.reduce((s, r) => s + (r.plan.fee ?? 0), 0);
  const equivalent = sumAmounts(rows.map((r) => r.equivalent));
  const timed = rows.filter((r) => r.nextResetMs !== null).sort((a, b) => (a.nextResetMs as number) - (b.nextResetMs as number));
  return [
    {
      title: "OWED / PLAN CONTEXT",
      value: fees > 0 ? moneyText({ value: fees, partial: false }, 2) : moneyText(equivalent, 2),
      sub: fees > 0 ? "sum of encoded subscription fees in view" : "Zodovira usage shown as API-equivalent only",
    },
    { title: "PLAN COVERAGE", value: `${rows.filter((r) => r.plan.configured).length}/${rows.length}`, sub: "providers with configured plans" },
    { title: "NEXT RESET", value: timed[0]?.nextReset ?? "—", sub: period === "last30" ? "summary window only" : "earliest active provider reset" },
  ];
}

export interface CombinedTotals {
  api: Amount;
  equivalent: Amount;
  fees: number;
  exposure: Amount;
}

export function combinedTotals(rows: readonly CombinedRow[]): CombinedTotals {
  return {
    api: sumAmounts(rows.map((r) => r.api)),
    equivalent: sumAmounts(rows.map((r) => r.equivalent)),
    fees: rows.reduce((s, r) => s + (r.fee ?? 0), 0),
    exposure: sumAmounts(rows.map((r) => r.exposure)),
  };
}

export function combinedCards(rows: readonly CombinedRow[]): Card[] {
  const t = combinedTotals(rows);
  return [
    { title: "API SPEND (BILLED)", value: moneyText(t.api, 2), sub: "actual API spend in current view" },
    t.fees > 0
      ? { title: "PLAN CONTEXT", value: moneyText({ value: t.fees, partial: false }, 2), sub: "subscription fees where encoded" }
      : { title: "FRONTIER USAGE (EQUIV)", value: moneyText(t.equivalent, 2), sub: "browser usage valued at API rates" },
    { title: "EXPOSURE ESTIMATE", value: moneyText(t.exposure, 2), sub: "API billed plus plan/equivalent context" },
  ];
}

// ---- provider chips ---------------------------------------------------------

export interface Chip {
  provider: string;
  name: string;
  amount: Amount;
  locked: boolean;
  inProject: boolean;
  dimmed: boolean;
  sub: string;
}

export function providerChips(slice: ApiSlice, inputs: BillingInputs, project: ProjectScope | null, focus: string): Chip[] {
  const list = apiProviders(inputs, project).slice(0, 9);
  const total = slice.total.value;
  return list.map((p) => {
    const amount = slice.providerTotals[p] ?? (slice.rows.length ? KNOWN_ZERO : UNKNOWN);
    const inProject = project !== null && Object.hasOwn(project.costs, p);
    const outsideFocus = focus !== "global" && focus !== p;
    const share = amount.value !== null && amount.value > 0 && total !== null && total > 0 ? `${((amount.value / total) * 100).toFixed(1)}` : null;
    let sub: string;
    if (outsideFocus) sub = "Outside provider focus";
    else if (project && !inProject) sub = "Outside selected project";
    else if (project && project.name === "all" && share === null) sub = "Included in all-project scope";
    else if (project && amount.value === null) sub = "In project · no known cost in view";
    else if (project && share === null) sub = "In project · no spend in view";
    else if (share !== null) sub = `${share}% of ${project ? "scoped total" : "total"}`;
    else if (focus === p) sub = "Provider-focused scope";
    else if (amount.value === null) sub = "Rows in view carry no known cost";
    else sub = !inputs.keyedProviders || inputs.keyedProviders.includes(p) ? "Configured · no spend in view" : "No spend in view";
    return { provider: p, name: providerName(p), amount, locked: focus === p, inProject, dimmed: outsideFocus || (project !== null && !inProject), sub };
  });
}

// A provider is set up when the service holds its key (the settings' masks)
// or reads one from its environment (the background status' key source).
export function keyedProviders(settings: unknown, backgroundStatus: unknown): string[] {
  const masks = asObject(asObject(settings).api_keys_masked);
  const sources = asObject(asObject(asObject(backgroundStatus).api).providers);
  const keyed = Object.keys(masks).filter((p) => typeof masks[p] === "string" && masks[p] !== "");
  for (const [p, record] of Object.entries(sources)) if (typeof asObject(record).key_source === "string" && asObject(record).key_source !== "") keyed.push(p);
  return unique(keyed);
}

// ---- scope words ------------------------------------------------------------

export function scopeLine(project: ProjectScope | null, focus: string): string {
  if (project) return project.name === "all" ? "PROJECT SCOPE · ALL PROJECTS" : `PROJECT SCOPE · ${project.name}`;
  return focus === "global" ? "GLOBAL AGGREGATE" : `PROVIDER FOCUS · ${providerName(focus)}`;
}

export function pickerState(project: ProjectScope | null, focus: string): string {
  if (project) return project.name === "all" ? "ALL PROJECTS ACTIVE" : "PROJECT LOCKED";
  return focus === "global" ? "GLOBAL AGGREGATE" : "PROVIDER FOCUS";
}

// ---- the whole slice --------------------------------------------------------

export interface BillingModel {
  sel: Selection;
  focus: string;
  range: PeriodRange;
  project: ProjectScope | null;
  inUse: string[];
  frontierList: string[];
  slice: ApiSlice;
  frontier: FrontierRow[];
  combined: CombinedRow[];
  cards: Card[];
  live: Provenance | null;
  emptyText: string | null;
}

export function billingModel(inputs: BillingInputs, sel: Selection): BillingModel {
  const project = selectedProject(sel, inputs.projects);
  const inUse = providersInUse(sel.source, inputs, project);
  const focus = effectiveFocus(sel.focus, inUse);
  const range = periodRange(sel.period, inputs.now);
  const slice = apiSlice(inputs, sel, project, inUse, focus);
  const frontierList = frontierProviders(inputs);
  const scope = focus === "global" ? inUse : [focus];
  const frontier = sel.source === "api" ? [] : frontierRows(inputs, sel, sel.source === "frontier" ? scope.filter((p) => frontierList.includes(p)) : scope);
  const combined = sel.source === "combined" ? combinedRows(slice, frontier) : [];
  const cards =
    sel.source === "api"
      ? apiCards(slice, project, focus, range.end)
      : sel.source === "frontier"
        ? frontierCards(frontier, focus, sel.period)
        : combinedCards(combined);
  return {
    sel,
    focus,
    range,
    project,
    inUse,
    frontierList,
    slice,
    frontier,
    combined,
    cards,
    live: inputs.appMode === "live" && sel.source !== "frontier" ? liveProvenance(inputs.stats) : null,
    emptyText: apiEmptyText(inputs, slice, frontierList.length),
  };
}
