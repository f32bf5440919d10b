// The Billing report of the visible slice, one content in three forms: CSV
// (RAW CSV), Markdown (COPY REPORT) and the printed report. API amounts are
// plain numbers with four decimals, ">=" before a lower bound and "unknown"
// when unavailable; Zodovira and combined amounts keep the view's money texts.
import { providerEntries } from "../../shared";
import {
  countText,
  fixed,
  moneyText,
  providerName,
  round4,
  sumAmounts,
  sliceProvenance,
  type Amount,
  type ApiRow,
  type BillingModel,
  type Source,
} from "./billing-model";

export interface ReportSection {
  title: string;
  headers: string[];
  rows: (string | null)[][];
}

export interface Report {
  meta: [string, string][];
  summary: [string, string][];
  sections: ReportSection[];
  notes: string[];
}

export const REPORT_HEADING = "VEXA-MONITOR BILLING REPORT";

export function exportAmount(a: Amount): string {
  if (a.value === null) return "unknown";
  return `${a.partial ? ">=" : ""}${fixed(a.value, 4)}`;
}

function plainNumber(value: number | null, decimals: number): string {
  return value === null ? "unknown" : fixed(value, decimals);
}

const MODE_WORDS: Record<string, string> = { live: "LIVE", showcase: "SHOWCASE", sandbox: "SANDBOX" };

function modeWord(appMode: string): string {
  return MODE_WORDS[appMode] ?? appMode.toUpperCase();
}

function projectMeta(model: BillingModel): string {
  if (!model.project) return "GLOBAL / PROVIDER SCOPE";
  const name = model.project.name === "all" ? "ALL PROJECTS" : model.project.name;
  return `${name}${model.sel.source === "api" ? " (estimated allocation)" : " (provider-only scope)"}`;
}

// ---- the API appendices -----------------------------------------------------

function dayKey(d: Date): string {
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

function groupTotals(rows: readonly ApiRow[], keyOf: (d: Date) => string): (string | null)[][] {
  const groups = new Map<string, Amount[]>();
  for (const r of rows) {
    const k = keyOf(r.day);
    const list = groups.get(k) ?? [];
    list.push(r.amount);
    groups.set(k, list);
  }
  return [...groups].map(([k, parts]) => [k, exportAmount(sumAmounts(parts))]);
}

function mondayOf(d: Date): string {
  const back = (d.getDay() + 6) % 7;
  return dayKey(new Date(d.getFullYear(), d.getMonth(), d.getDate() - back));
}

function monthOf(d: Date): string {
  return dayKey(d).slice(0, 7);
}

function appendices(model: BillingModel): ReportSection[] {
  const { options } = model.sel;
  const rows = model.slice.rows;
  const out: ReportSection[] = [];
  if (options.includeWeeklyAgg) out.push({ title: "Weekly API totals", headers: ["Week of", "Total (USD)"], rows: groupTotals(rows, mondayOf) });
  if (options.includeMonthlyAgg) out.push({ title: "Monthly API totals", headers: ["Month", "Total (USD)"], rows: groupTotals(rows, monthOf) });
  if (options.splitByProvider) {
    const split: string[][] = [];
    for (const r of rows) for (const p of model.slice.visible) if (r.providers[p]) split.push([r.date, providerName(p), exportAmount(r.providers[p])]);
    out.push({ title: "Daily API data by provider", headers: ["Date", "Provider", "Amount (USD)"], rows: split });
  }
  if (options.includeModelBreakdown) {
    const models: (string | null)[][] = [];
    for (const p of model.slice.visible) {
      for (const m of pricingModels(p)) {
        models.push([
          providerName(p),
          m.name,
          plainNumber(m.costPer1M ? round4(m.costPer1M.input) : null, 4),
          plainNumber(m.costPer1M ? round4(m.costPer1M.output) : null, 4),
          m.ctx === null ? null : String(m.ctx),
        ]);
      }
    }
    out.push({
      title: "Model pricing reference (per 1M tokens)",
      headers: ["Provider", "Model", "Input (USD)", "Output (USD)", "Context (tokens)"],
      rows: models,
    });
  }
  return out;
}

// The first four catalogue models of a provider, as the pricing reference lists them.
export function pricingModels(provider: string) {
  return providerEntries(provider).slice(0, 4);
}

export const PRICING_NOTES: Readonly<Record<string, string>> = Object.freeze({
  google: "Gemini charges per 1M tokens. Input/output priced separately.",
  anthropic: "Claude uses a 5-hour rolling window. Prompt caching can materially change effective cost.",
  openai: "Charges per 1M tokens. Cached input can reduce effective input cost.",
});

// ---- the report -------------------------------------------------------------

function apiSections(model: BillingModel): ReportSection[] {
  const percent = model.sel.options.showPercentOfTotal;
  const visible = model.slice.visible;
  const headers = ["Date", "Total (USD)", ...(percent ? ["% of Total"] : []), "Cumulative (USD)", "Day Delta (USD)", ...visible.map(providerName)];
  const rows = model.slice.rows.map((r) => [
    r.date,
    exportAmount(r.amount),
    ...(percent ? [plainNumber(r.percentOfTotal, 2)] : []),
    exportAmount(r.cumulative),
    plainNumber(r.dayDelta, 4),
    ...visible.map((p) => (r.providers[p] ? exportAmount(r.providers[p]) : "0.0000")),
  ]);
  const breakdown = model.slice.rows.length ? visible.map((p) => [providerName(p), exportAmount(model.slice.providerTotals[p])]) : [];
  return [
    { title: "Daily API data", headers, rows },
    { title: "Provider breakdown", headers: ["Provider", "API spend (USD)"], rows: breakdown },
    ...appendices(model),
  ];
}

function frontierSection(model: BillingModel): ReportSection {
  return {
    title: "Zodovira plan summary",
    headers: ["Provider", "Owed / Context", "Equivalent API", "Observed Tokens", "Plan", "Reset / Cycle"],
    rows: model.frontier.map((f) => [
      f.name,
      f.plan.fee !== null ? moneyText({ value: f.plan.fee, partial: false }, 2) : "Equivalent only",
      moneyText(f.equivalent, 2),
      countText(f.observedTokens),
      f.plan.configured ? `${f.plan.label} · ${f.contextType}` : f.plan.label,
      `${f.cycleType} · ${f.resetText}`,
    ]),
  };
}

function combinedSection(model: BillingModel): ReportSection {
  return {
    title: "Combined billing summary",
    headers: ["Provider", "API Billed", "Zodovira Equivalent", "Plan Fee", "Exposure Estimate", "Reset / Cycle"],
    rows: model.combined.map((c) => [
      c.name,
      moneyText(c.api, 4),
      moneyText(c.equivalent, 2),
      c.fee === null ? "—" : moneyText({ value: c.fee, partial: false }, 2),
      moneyText(c.exposure, 2),
      c.resetText,
    ]),
  };
}

export function buildReport(model: BillingModel, appMode: string, now: Date): Report {
  const source = model.sel.source;
  const meta: [string, string][] = [
    ["Mode", modeWord(appMode)],
    ["Source", source.toUpperCase()],
  ];
  if (model.live) meta.push(["Live API Provenance", model.live.label]);
  meta.push(
    ["Date Range", model.range.label],
    ["Provider", model.focus === "global" ? "GLOBAL" : providerName(model.focus)],
    ["Project", projectMeta(model)],
    ["Generated", now.toISOString()],
  );

  const notes = [
    appMode === "live" ? "LIVE Vexa context." : `DEMO ${modeWord(appMode)} Vexa context; these values are not Live activity.`,
    "API spend and Zodovira/DOM API-equivalent estimates are distinct sources. Equivalent estimates are not provider invoices.",
    "unknown and — mean unavailable, not zero. >= marks a known lower bound. API amounts retain four decimal places; plan/equivalent amounts retain their existing rounding.",
  ];
  let summary: [string, string][];
  let sections: ReportSection[];
  if (source === "api") {
    summary = [["Total spend (USD)", exportAmount(model.slice.total)]];
    sections = apiSections(model);
    if (model.emptyText) notes.push(model.emptyText);
    if (model.slice.estimated) notes.push("Project allocation is estimated, not directly captured per-project billing.");
  } else if (source === "frontier") {
    summary = model.cards.slice(0, 2).map((c) => [c.title, c.value]);
    sections = [frontierSection(model)];
    notes.push("Daily API rows are not part of this Zodovira source report.");
  } else {
    const api = sumAmounts(model.combined.map((c) => c.api));
    summary = [
      ["API billed", moneyText(api, 4)],
      ["Zodovira equivalent", moneyText(sumAmounts(model.combined.map((c) => c.equivalent)), 2)],
      ["Exposure estimate", moneyText(sumAmounts(model.combined.map((c) => c.exposure)), 2)],
    ];
    sections = [combinedSection(model)];
    notes.push("Exposure is an estimate shown alongside separate API and Zodovira values; it is not a combined provider invoice.");
  }
  if (appMode === "live" && source !== "frontier") notes.push(sliceProvenance(model.slice).detail);
  return { meta, summary, sections, notes };
}

// ---- text forms -------------------------------------------------------------

// A spreadsheet runs a cell that starts with one of these as a formula; a
// plain signed number is still read as the number it is.
const FORMULA_START = /^[=+\-@\t\r]/;
const PLAIN_NUMBER = /^[+-]?\d+(\.\d+)?$/;

export function csvCell(value: string | null): string {
  const given = value ?? "unknown";
  const text = FORMULA_START.test(given) && !PLAIN_NUMBER.test(given) ? `'${given}` : given;
  return /[",\r\n]/.test(text) ? `"${text.replaceAll('"', '""')}"` : text;
}

export function markdownCell(value: string | null): string {
  return (value ?? "unknown")
    .replaceAll("\\", "\\\\")
    .replaceAll("|", "\\|")
    .replace(/\r\n|\r|\n/g, "<br>");
}

const csvLine = (cells: readonly (string | null)[]) => cells.map(csvCell).join(",");
const mdLine = (cells: readonly (string | null)[]) => `| ${cells.map(markdownCell).join(" | ")} |`;
// Outside a table only a line break could start a line of its own.
const mdInline = (text: string) => text.replace(/\r\n|\r|\n/g, "<br>");
// Metadata and note lines are one cell each, so a comma, quote or line break
// in a project name can neither split them nor start a row of its own.
const csvComment = (text: string) => csvCell(`# ${text}`);

export function reportCsv(report: Report): string {
  const lines = [csvComment(REPORT_HEADING), ...report.meta.map(([k, v]) => csvComment(`${k}: ${v}`)), "", "## SUMMARY", ""];
  for (const pair of report.summary) lines.push(csvLine(pair));
  for (const s of report.sections) {
    lines.push("", csvCell(`## ${s.title}`), "");
    if (s.rows.length === 0) lines.push("# No rows available.");
    else lines.push(csvLine(s.headers), ...s.rows.map(csvLine));
  }
  lines.push("", "## Truth / provenance notes", "", ...report.notes.map(csvComment));
  return lines.join("\n");
}

export function reportMarkdown(report: Report): string {
  const lines = [`# ${REPORT_HEADING}`, ...report.meta.map(([k, v]) => `- **${mdInline(k)}:** ${mdInline(v)}`), "", "## Summary", ""];
  for (const [k, v] of report.summary) lines.push(`- **${mdInline(k)}:** ${mdInline(v)}`);
  for (const s of report.sections) {
    lines.push("", `## ${mdInline(s.title)}`, "");
    if (s.rows.length === 0) lines.push("No rows available.");
    else lines.push(mdLine(s.headers), mdLine(s.headers.map(() => "---")), ...s.rows.map(mdLine));
  }
  lines.push("", "## Truth / provenance notes", "", ...report.notes.map((n) => `- ${mdInline(n)}`));
  return lines.join("\n");
}

export function csvFileName(source: Source, period: string): string {
  return `vexa-billing-${source}-${period}.csv`;
}

// What the printed report shows: the metadata and the table of the source.
export interface PrintReport {
  heading: string;
  meta: string[];
  table: ReportSection;
  emptyText: string;
}

export function printReport(report: Report, model: BillingModel): PrintReport {
  const source = model.sel.source;
  const emptyText =
    source === "api"
      ? (model.emptyText ?? "No rows available.")
      : source === "frontier"
        ? "No Zodovira (browser) summary available."
        : "No combined billing rows available.";
  return { heading: REPORT_HEADING, meta: report.meta.map(([k, v]) => `${k}: ${v}`), table: report.sections[0], emptyText };
}
