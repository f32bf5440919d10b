import { describe, expect, it } from "vitest";
import { providerEntries } from "../../shared";
import { NO_OPTIONS, billingModel, type BillingInputs, type Selection } from "./billing-model";
import { buildReport, csvCell, csvFileName, markdownCell, printReport, reportCsv, reportMarkdown, type Report } from "./billing-report";

// A fixed instant whose local day is 15 March in every zone the tests run in.
const NOW = new Date("2026-03-15T12:00:00.000Z");
const PROJECT = 'Acme "R&D", Ops|<b>x</b>';

const INPUTS: BillingInputs = {
  appMode: "live",
  spending: [
    {
      date: "2026-03-01",
      openai: 1.5,
      anthropic: 0.25,
      providers_partial: { openai: false, anthropic: false },
      __capture: { openai: { proxy_request: 1.5 }, anthropic: { proxy_request: 0.25 } },
    },
    {
      date: "2026-03-10",
      openai: null,
      anthropic: 0.5,
      providers_partial: { openai: true, anthropic: false },
      __capture: { anthropic: { proxy_request: 0.5 } },
    },
    {
      date: "2026-03-14",
      openai: 2,
      anthropic: 0.125,
      providers_partial: { openai: false, anthropic: false },
      __capture: { openai: { proxy_request: 2 }, anthropic: { proxy_request: 0.125 } },
    },
  ],
  stats: { telemetry: { capture_methods: { proxy_request: { stored_requests: 5 } } } },
  frontierStats: { providers: { anthropic: { cost: 12.5, requests: 4, tokens: 1800, windows: { month_tokens: 1800 } } } },
  frontierLimits: null,
  projects: { [PROJECT]: { providers: { anthropic: { cost: 0.4375 } }, spent: 0 } },
  activeProviders: ["openai", "anthropic"],
  plans: { anthropic: { provider: "anthropic", presetId: "claude_pro", tokens: 0, startDate: "2026-03-01", priceUsd: null } },
  now: NOW,
};

function report(sel: Partial<Selection>, appMode = "live"): Report {
  const selection: Selection = { source: "api", focus: "global", period: "thisMonth", projectScope: false, project: "all", options: NO_OPTIONS, ...sel };
  return buildReport(billingModel({ ...INPUTS, appMode }, selection), appMode, NOW);
}

describe("report cells", () => {
  it.each([
    ["plain", "plain"],
    ["a,b", '"a,b"'],
    ['say "hi"', '"say ""hi"""'],
    ["two\nlines", '"two\nlines"'],
    ["cr\rhere", '"cr\rhere"'],
    [null, "unknown"],
    ["=1+2", "'=1+2"],
    ["@SUM(A1)", "'@SUM(A1)"],
    ["+cmd", "'+cmd"],
    ["-2+3", "'-2+3"],
    ['=HYPERLINK("x")', '"\'=HYPERLINK(""x"")"'],
    ["-0.1875", "-0.1875"],
    ["+12", "+12"],
  ])("writes %j in CSV as %s", (value, cell) => {
    expect(csvCell(value)).toBe(cell);
  });

  it.each([
    ["a|b", "a\\|b"],
    ["back\\slash", "back\\\\slash"],
    ["one\r\ntwo\nthree", "one<br>two<br>three"],
    [null, "unknown"],
  ])("writes %j in Markdown as %s", (value, cell) => {
    expect(markdownCell(value)).toBe(cell);
  });
});

describe("report texts", () => {
  const fixture: Report = {
    meta: [
      ["Mode", "LIVE"],
      ["Project", PROJECT],
    ],
    summary: [["Total spend (USD)", ">=1.2500"]],
    sections: [
      {
        title: "Daily API data",
        headers: ["Date", "Note"],
        rows: [
          ["2026-03-01", 'Acme "R&D", Ops'],
          ["2026-03-02", "a|b\nc"],
          ["2026-03-03", null],
        ],
      },
      { title: "Provider breakdown", headers: ["Provider"], rows: [] },
    ],
    notes: ["LIVE Vexa context."],
  };

  it("writes the CSV form", () => {
    expect(reportCsv(fixture)).toBe(
      [
        "# VEXA-MONITOR BILLING REPORT",
        "# Mode: LIVE",
        '"# Project: Acme ""R&D"", Ops|<b>x</b>"',
        "",
        "## SUMMARY",
        "",
        "Total spend (USD),>=1.2500",
        "",
        "## Daily API data",
        "",
        "Date,Note",
        '2026-03-01,"Acme ""R&D"", Ops"',
        '2026-03-02,"a|b\nc"',
        "2026-03-03,unknown",
        "",
        "## Provider breakdown",
        "",
        "# No rows available.",
        "",
        "## Truth / provenance notes",
        "",
        "# LIVE Vexa context.",
      ].join("\n"),
    );
  });

  it("keeps each metadata and note line one cell, whatever the project is called", () => {
    const named: Report = { ...fixture, meta: [["Project", 'Acme, "X"\n=1+2']], notes: ["a, b"] };
    const lines = reportCsv(named).split("\n");
    expect(lines.slice(0, 3)).toEqual(["# VEXA-MONITOR BILLING REPORT", '"# Project: Acme, ""X""', '=1+2"']);
    expect(lines.at(-1)).toBe('"# a, b"');
    const md = reportMarkdown(named).split("\n");
    expect(md[1]).toBe('- **Project:** Acme, "X"<br>=1+2');
    expect(md.at(-1)).toBe("- a, b");
  });

  it("writes the Markdown form", () => {
    expect(reportMarkdown(fixture)).toBe(
      [
        "# VEXA-MONITOR BILLING REPORT",
        "- **Mode:** LIVE",
        `- **Project:** ${PROJECT}`,
        "",
        "## Summary",
        "",
        "- **Total spend (USD):** >=1.2500",
        "",
        "## Daily API data",
        "",
        "| Date | Note |",
        "| --- | --- |",
        '| 2026-03-01 | Acme "R&D", Ops |',
        "| 2026-03-02 | a\\|b<br>c |",
        "| 2026-03-03 | unknown |",
        "",
        "## Provider breakdown",
        "",
        "No rows available.",
        "",
        "## Truth / provenance notes",
        "",
        "- LIVE Vexa context.",
      ].join("\n"),
    );
  });

  it("writes the API report of a project slice with its appendices", () => {
    const r = report({
      projectScope: true,
      project: PROJECT,
      options: { ...NO_OPTIONS, showPercentOfTotal: true, includeWeeklyAgg: true, includeMonthlyAgg: true, splitByProvider: true },
    });
    expect(reportCsv(r)).toBe(
      [
        "# VEXA-MONITOR BILLING REPORT",
        "# Mode: LIVE",
        "# Source: API",
        "# Live API Provenance: [LIVE] PROXY",
        '"# Date Range: Mar 01, 2026 - Mar 15, 2026"',
        "# Provider: GLOBAL",
        '"# Project: Acme ""R&D"", Ops|<b>x</b> (estimated allocation)"',
        "# Generated: 2026-03-15T12:00:00.000Z",
        "",
        "## SUMMARY",
        "",
        "Total spend (USD),0.4375",
        "",
        "## Daily API data",
        "",
        "Date,Total (USD),% of Total,Cumulative (USD),Day Delta (USD),Anthropic",
        "2026-03-01,0.1250,28.57,0.1250,unknown,0.1250",
        "2026-03-10,0.2500,57.14,0.3750,0.1250,0.2500",
        "2026-03-14,0.0625,14.29,0.4375,-0.1875,0.0625",
        "",
        "## Provider breakdown",
        "",
        "Provider,API spend (USD)",
        "Anthropic,0.4375",
        "",
        "## Weekly API totals",
        "",
        "Week of,Total (USD)",
        "2026-02-23,0.1250",
        "2026-03-09,0.3125",
        "",
        "## Monthly API totals",
        "",
        "Month,Total (USD)",
        "2026-03,0.4375",
        "",
        "## Daily API data by provider",
        "",
        "Date,Provider,Amount (USD)",
        "2026-03-01,Anthropic,0.1250",
        "2026-03-10,Anthropic,0.2500",
        "2026-03-14,Anthropic,0.0625",
        "",
        "## Truth / provenance notes",
        "",
        "# LIVE Vexa context.",
        "# API spend and Zodovira/DOM API-equivalent estimates are distinct sources. Equivalent estimates are not provider invoices.",
        '"# unknown and — mean unavailable, not zero. >= marks a known lower bound. API amounts retain four decimal places; plan/equivalent amounts retain their existing rounding."',
        '"# Project allocation is estimated, not directly captured per-project billing."',
        '"# Current Billing slice shows $0.4375 proxy-captured API spend. Project scope is estimated via provider allocation ratios, and provenance spend is scaled by the same visible slice."',
      ].join("\n"),
    );
  });

  it("marks lower bounds and unknown cells in the API rows", () => {
    const csv = reportCsv(report({ focus: "openai" }));
    expect(csv).toContain("Total spend (USD),>=3.5000");
    expect(csv).toContain("2026-03-10,unknown,>=1.5000,unknown,unknown");
  });

  it("lists the first four catalogue models of each visible provider", () => {
    const r = report({ focus: "anthropic", options: { ...NO_OPTIONS, includeModelBreakdown: true } });
    const section = r.sections.find((s) => s.title === "Model pricing reference (per 1M tokens)");
    expect(section?.headers).toEqual(["Provider", "Model", "Input (USD)", "Output (USD)", "Context (tokens)"]);
    const models = providerEntries("anthropic").slice(0, 4);
    expect(section?.rows.map((row) => row.slice(0, 2))).toEqual(models.map((m) => ["Anthropic", m.name]));
    const priced = models.findIndex((m) => m.costPer1M !== null);
    if (priced >= 0) expect(section?.rows[priced][2]).toBe(models[priced].costPer1M?.input.toFixed(4));
  });

  it("adds no appendix outside the API source", () => {
    const options = { ...NO_OPTIONS, includeWeeklyAgg: true, includeModelBreakdown: true };
    expect(report({ source: "frontier", options }).sections.map((s) => s.title)).toEqual(["Zodovira plan summary"]);
    expect(report({ source: "combined", options }).sections.map((s) => s.title)).toEqual(["Combined billing summary"]);
  });

  it("writes the Zodovira and combined summaries with money texts", () => {
    const frontier = report({ source: "frontier" }, "showcase");
    expect(frontier.meta.map(([k]) => k)).toEqual(["Mode", "Source", "Date Range", "Provider", "Project", "Generated"]);
    expect(frontier.summary).toEqual([
      ["OWED / PLAN CONTEXT", "$20.00"],
      ["PLAN COVERAGE", "1/1"],
    ]);
    expect(frontier.sections[0].rows).toEqual([
      ["Anthropic", "$20.00", "$12.50", "1.8k", "Pro ($20) · Subscription plan", "Rolling 5h window · Reset: provider-defined window"],
    ]);
    expect(frontier.notes[0]).toBe("DEMO SHOWCASE Vexa context; these values are not Live activity.");
    expect(frontier.notes).toContain("Daily API rows are not part of this Zodovira source report.");

    const combined = report({ source: "combined", focus: "anthropic" });
    expect(combined.summary).toEqual([
      ["API billed", "$0.8750"],
      ["Zodovira equivalent", "$12.50"],
      ["Exposure estimate", "$20.88"],
    ]);
    expect(combined.sections[0].rows).toEqual([["Anthropic", "$0.8750", "$12.50", "$20.00", "$20.88", "Reset: provider-defined window"]]);
    expect(combined.notes.at(-1)).toBe("Current Billing slice shows $0.8750 proxy-captured API spend.");
  });

  it("names the download and the printed report", () => {
    expect(csvFileName("api", "last7")).toBe("vexa-billing-api-last7.csv");
    const selection: Selection = { source: "api", focus: "global", period: "last7", projectScope: false, project: "all", options: NO_OPTIONS };
    const model = billingModel({ ...INPUTS, spending: [] }, selection);
    const printed = printReport(buildReport(model, "live", NOW), model);
    expect(printed.heading).toBe("VEXA-MONITOR BILLING REPORT");
    expect(printed.meta[0]).toBe("Mode: LIVE");
    expect(printed.table.rows).toEqual([]);
    expect(printed.emptyText).toBe("Live API telemetry exists, but nothing falls inside the current date range, provider scope, or project scope.");
  });
});
