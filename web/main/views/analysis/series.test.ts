import { describe, expect, it, vi } from "vitest";
import {
  liveNowSeries,
  parseBucketTime,
  rangeHours,
  registryIdOf,
  scenarioProfiles,
  seriesRequest,
  syntheticSeries,
  unitHash,
  windowedSeries,
  type SeriesRequest,
} from "./series";
import { matrixCellText, metricSummary, providerTruth, shownTrend, totalTruth, formatMetric, truthText } from "./truth";
import { buildCsv, buildJson, DEFAULT_EXPORT_OPTIONS, costNote } from "./exports";

const PROVIDERS = ["openai", "anthropic"];
const at = (y: number, m: number, d: number, h = 0) => new Date(y, m - 1, d, h).getTime();
const week: SeriesRequest = { start: "2027-03-01T00:00:00", end: "2027-03-07T23:59:59", granularity: "day" };
const answer = (buckets: unknown[], totals: unknown = undefined) => ({
  range_applied: true,
  source: "live",
  granularity: "day",
  start: week.start,
  end: week.end,
  buckets,
  totals,
});

describe("time ranges", () => {
  it.each([
    ["1h", null, 1],
    ["24h", null, 24],
    ["7d", null, 168],
    ["30d", null, 720],
    ["custom", { start: at(2027, 3, 1), end: at(2027, 3, 31, 0) + 3_599_999 }, 721],
  ] as const)("%s spans %s hours", (range, custom, hours) => {
    expect(rangeHours(range, custom)).toBe(hours);
  });

  it("asks hourly buckets up to a day and daily ones beyond", () => {
    const opened = at(2027, 3, 8, 12);
    expect(seriesRequest("24h", null, opened)).toEqual({ start: "2027-03-07T12:00:00", end: "2027-03-08T12:00:00", granularity: "hour" });
    expect(seriesRequest("7d", null, opened).granularity).toBe("day");
  });

  it.each([
    ["2027-03-05", at(2027, 3, 5)],
    ["2027-03-05 14:00:00", at(2027, 3, 5, 14)],
    ["2027-02-30", null],
    ["March 5", null],
  ])("reads the bucket time %s", (text, ms) => {
    expect(parseBucketTime(text)).toBe(ms);
  });
});

describe("the windowed live series", () => {
  it.each([
    ["not applied", { ...answer([]), range_applied: false }],
    ["another window", { ...answer([]), start: "2027-03-02T00:00:00" }],
    ["a bucket time that does not parse", answer([{ bucket: "yesterday", providers: {} }])],
  ])("is refused when %s", (_name, a) => {
    expect(windowedSeries(a, week, PROVIDERS)).toBeNull();
  });

  it("keeps a provider's spend unknown from the bucket its cost is missing on", () => {
    const s = windowedSeries(
      answer([
        { bucket: "2027-03-01", providers: { openai: { cost: 1, tokens: 10, requests: 1 }, anthropic: { cost: 2, tokens: 5, requests: 1 } } },
        { bucket: "2027-03-02", providers: { openai: { tokens: 10, requests: 1 }, anthropic: { cost: 1, tokens: 5, requests: 1 } } },
        { bucket: "2027-03-03", providers: { openai: { cost: 1, tokens: 10, requests: 1 } } },
      ]),
      week,
      PROVIDERS,
    );
    expect(s).not.toBeNull();
    const rows = s?.rows ?? [];
    expect(rows.map((r) => r.openai_spend)).toEqual([1, null, null]);
    expect(rows.map((r) => r.anthropic_spend)).toEqual([2, 3, 3]);
    expect(rows.map((r) => r.total_cost)).toEqual([3, null, 1]);
    expect(rows[2].openai_spend_partial).toBe(true);
    if (!s) return;
    expect(providerTruth(s, "openai", "spend").state).toBe("UNKNOWN");
    expect(totalTruth(s, "spend").state).toBe("UNKNOWN");
    expect(providerTruth(s, "anthropic", "spend")).toEqual({ state: "KNOWN", value: 3, partial: false });
    // An incomplete series has no trend.
    expect(metricSummary(s, "spend").trend).toBeNull();
  });

  it("marks a partial bucket's cost and keeps the spend partial after it", () => {
    const s = windowedSeries(
      answer([
        {
          bucket: "2027-03-01",
          providers: { openai: { cost: 1, tokens: 10, requests: 2, cost_partial: true, unknown_cost_requests: 1 } },
          cost_partial: true,
          unknown_cost_requests: 1,
        },
        { bucket: "2027-03-02", providers: { openai: { cost: 2, tokens: 10, requests: 1 } } },
      ]),
      week,
      PROVIDERS,
    );
    if (!s) throw new Error("series refused");
    expect(s.rows[1].openai_spend_partial).toBe(true);
    expect(s.rows[1].total_spend_partial).toBe(true);
    const spend = totalTruth(s, "spend");
    expect(spend).toEqual({ state: "PARTIAL", value: 3, partial: true });
    expect(truthText("spend", spend, true)).toBe("$3 +");
    expect(costNote(s)).toMatch(/^PARTIAL/);
  });

  it("shows a measured-empty range as $0 for every provider, with no trend arrow", () => {
    const empty = windowedSeries(answer([], { cost: 0, requests: 0, tokens: 0 }), week, PROVIDERS);
    if (!empty) throw new Error("series refused");
    expect(shownTrend(metricSummary(empty, "spend"))).toBeNull();
    expect(PROVIDERS.map((p) => matrixCellText(empty, p, "spend", true))).toEqual([
      { text: "$0", dim: false },
      { text: "$0", dim: false },
    ]);
    // An unavailable metric stays unavailable, and a range the service did
    // not verify as empty is not a zero.
    expect(matrixCellText(empty, "openai", "spend", false)).toEqual({ text: "UNAVAILABLE", dim: true });
    const unverified = windowedSeries(answer([], { cost: 0, requests: 3, tokens: 0 }), week, PROVIDERS);
    if (!unverified) throw new Error("series refused");
    expect(matrixCellText(unverified, "openai", "spend", true).text).not.toBe("$0");
  });

  it("calls an empty applied range with zero totals a measured zero", () => {
    const s = windowedSeries(answer([], { cost: 0, requests: 0, tokens: 0 }), week, PROVIDERS);
    if (!s) throw new Error("series refused");
    expect(s.zeroTruth).toMatchObject({ verifiedZero: true, reason: "range_applied_no_matching_traffic" });
    const spend = metricSummary(s, "spend");
    expect(spend.state).toBe("VERIFIED_ZERO");
    expect(truthText("spend", spend, true)).toBe("$0");
    expect(
      buildCsv(
        {
          series: s,
          providers: [{ id: "openai", name: "OpenAI" }],
          metrics: ["spend"],
          period: "7d",
          rangeApplied: true,
          rangeScope: "windowed_live_series",
          rangeDisclosure: null,
          generated: new Date(0),
        },
        DEFAULT_EXPORT_OPTIONS,
      ),
    ).toContain("TOTAL,,0.0000");
  });

  it("makes every value of a malformed bucket unknown", () => {
    const s = windowedSeries(answer([{ bucket: "2027-03-01", providers: "oops" }]), week, PROVIDERS);
    expect(s?.rows[0]).toMatchObject({ providers_envelope: "malformed", openai_cost: null, total_cost: null, total_cost_partial: true });
  });
});

describe("the Live now row", () => {
  it("reads cumulative figures, never a zero for a missing field", () => {
    const s = liveNowSeries(
      { providers: { openai: { cost: 2, tokens: 100, requests: 4, latency_sample_count: 0, avg_latency_ms: 500 }, anthropic: { spend: 1, total_tokens: 50 } } },
      PROVIDERS,
      at(2027, 3, 8),
    );
    const row = s.rows[0];
    expect(row.label).toBe("Live now");
    expect(row.anthropic_spend).toBe(1);
    expect(row.anthropic_requests).toBeNull();
    expect(row.total_requests).toBeNull();
    expect(row.openai_latency).toBeNull();
    expect(s.metricAvailability.latency).toMatchObject({ available: false, reason: "insufficient_live_provider_evidence" });
    expect(s.metricAvailability.spend.available).toBe(true);
    expect(s.rangeTruth.rangeAware).toBe(false);
  });

  it("reads a record without a providers object as malformed", () => {
    const s = liveNowSeries({ providers: [] }, PROVIDERS, 0);
    expect(s.metricAvailability.spend.reason).toBe("malformed_provider_envelope");
    expect(s.rows[0].total_spend).toBeNull();
  });
});

describe("the synthetic series", () => {
  const base = { providers: PROVIDERS, registry: PROVIDERS, profiles: {}, projects: [] as { name: string; providers: string[] }[], end: at(2027, 3, 8, 12) };
  it.each([
    [720, 30],
    [24, 24],
    [721, 30],
  ])("%s hours give %s rows", (hours, count) => {
    expect(syntheticSeries({ ...base, hours }).rows).toHaveLength(count);
  });

  it("scales a project's provider values by its name's length", () => {
    const s = syntheticSeries({ ...base, hours: 24, projects: [{ name: "alpha", providers: ["Claude Code"] }] });
    const row = s.rows[3];
    expect(row.proj_alpha_anthropic_tokens).toBe(Math.round((row.anthropic_tokens as number) * 0.9));
    expect(row.anthropic_tokens_avg).toBe(row.proj_alpha_anthropic_tokens);
    expect(row.openai_tokens_avg).toBe(0);
  });

  // Up to 720 rows, one day label each: a toLocale*String call with options
  // builds a new formatter each time.
  it("labels its days without a formatter made per label", () => {
    const made = vi.spyOn(Date.prototype, "toLocaleDateString");
    try {
      const rows = syntheticSeries({ ...base, hours: 720 }).rows;
      expect(rows.at(-1)?.label).toBe("Mar 8");
      expect(made).not.toHaveBeenCalled();
    } finally {
      made.mockRestore();
    }
  });

  it("is the same on every run", () => {
    expect(syntheticSeries({ ...base, hours: 6 })).toEqual(syntheticSeries({ ...base, hours: 6 }));
  });

  it("derives scenario profiles from the seeds", () => {
    const p = scenarioProfiles(
      [
        { provider: "openai", tokens: 100, cost: 0.002 },
        { provider: "google", tokens: 300, cost: 0 },
      ],
      157_000,
    );
    expect(p.openai.scale).toBe(1);
    expect(p.google.scale).toBe(3);
    expect(p.google.costRate).toBe(0.000001);
    expect(p.openai.latBase).toBe(Math.round(220 + unitHash("openai:lat") * 180));
  });

  it.each([
    ["Claude Code", "anthropic"],
    ["my-grok-bot", "xai"],
    ["Mixtral farm", "mistral"],
    ["other", "other"],
  ])("maps the project provider %s to %s", (name, id) => {
    expect(registryIdOf(name)).toBe(id);
  });
});

describe("formats", () => {
  it.each([
    ["burnRate", 0, "$0/min"],
    ["burnRate", 0.0000005, "$5.00e-7/min"],
    ["burnRate", 0.0005, "$0.000500/min"],
    ["burnRate", 0.005, "$0.00500/min"],
    ["burnRate", 0.5, "$0.5000/min"],
    ["spend", 0, "$0"],
    ["spend", 0.0005, "$0.000500"],
    ["spend", 0.05, "$0.050"],
    ["spend", 0.5, "$0.50"],
    ["spend", 1234, "$1.2k"],
    ["latency", 420, "420ms"],
    ["throughput", 2500, "2.5k tok/s"],
    ["tokens", 3_400_000, "3.4M"],
    ["tokens", null, "UNAVAILABLE"],
  ] as const)("%s %s reads %s", (metric, v, text) => {
    expect(formatMetric(metric, v)).toBe(text);
  });
});

describe("exports", () => {
  const s = syntheticSeries({ providers: ["openai"], registry: ["openai"], profiles: {}, projects: [], hours: 720, end: at(2027, 3, 20, 12) });
  const input = {
    series: s,
    providers: [{ id: "openai", name: "OpenAI" }],
    metrics: ["spend", "tokens"] as const,
    period: "30d",
    rangeApplied: true,
    rangeScope: "local_dataset",
    rangeDisclosure: null,
    generated: new Date(Date.UTC(2027, 2, 20)),
  };

  it("writes the header, the rows and the groups", () => {
    const csv = buildCsv({ ...input, metrics: [...input.metrics] }, { ...DEFAULT_EXPORT_OPTIONS, weekly: true, monthly: true, splitByProvider: true });
    const lines = csv.split("\n");
    expect(lines[0]).toBe("# VEXA-MONITOR EVALUATE EXPORT");
    expect(lines[2]).toBe("# Period: 30d");
    expect(lines).toContain("Timestamp,Date,OpenAI_spend,OpenAI_tokens,OpenAI_Latency,OpenAI_BurnRate");
    expect(lines).toContain("## WEEKLY AGGREGATION");
    expect(lines).toContain("## OPENAI — ISOLATED DATA");
    // The monthly spend groups add up to the last running spend.
    const monthly = lines.slice(lines.indexOf("## MONTHLY AGGREGATION") + 2).filter((l) => /^(February|March) 2027,/.test(l));
    const sum = monthly.reduce((a, l) => a + Number(l.split(",")[1]), 0);
    expect(sum).toBeCloseTo(s.rows[s.rows.length - 1].openai_spend as number, 3);
  });

  it("names the requested period when the range was not applied", () => {
    const live = liveNowSeries({ providers: {} }, ["openai"], 0);
    const json = JSON.parse(
      buildJson({ ...input, series: live, metrics: ["spend"], rangeApplied: false, rangeScope: "cumulative_live_total", rangeDisclosure: "RANGE NOT APPLIED" }),
    );
    expect(json.meta.period).toBe("cumulative since capture began (RANGE NOT APPLIED; requested 30d)");
    expect(json.meta.cost_truth.unknown_is_not_zero).toBe(true);
    expect(json.summary.spend.state).toBe("KNOWN");
  });
});
