import { describe, expect, it, vi } from "vitest";
import {
  NO_OPTIONS,
  apiSlice,
  billingModel,
  billingPlans,
  liveProvenance,
  moneyText,
  countText,
  periodRange,
  keyedProviders,
  providerChips,
  rowDate,
  selectedProject,
  sliceProvenance,
  sumAmounts,
  type BillingInputs,
  type Selection,
} from "./billing-model";

const NOW = new Date(2026, 2, 15, 12, 0, 0);

const SPENDING = [
  { date: "2026-02-20", day: "Feb 20", openai: 3, providers_partial: { openai: false } },
  {
    date: "2026-03-01",
    openai: 1.5,
    anthropic: 0.25,
    providers_partial: { openai: false, anthropic: false },
    __capture: { openai: { proxy_request: 1.5 }, anthropic: { proxy_request: 0.25 } },
  },
  // No per-provider marks: the row's own mark applies.
  { date: "2026-03-05", openai: 0.1, amount_partial: true },
  { date: "2026-03-10", openai: null, anthropic: 0.5, providers_partial: { openai: true, anthropic: false }, __capture: { anthropic: { proxy_request: 0.5 } } },
  {
    date: "2026-03-14",
    openai: 2,
    anthropic: 0.125,
    mystery: 9,
    providers_partial: { openai: true, anthropic: false },
    __capture: { openai: { proxy_request: 1, polling_admin: 1 }, anthropic: { proxy_request: 0.125 } },
  },
];

function inputs(over: Partial<BillingInputs> = {}): BillingInputs {
  return {
    appMode: "live",
    spending: SPENDING,
    stats: { providers: { openai: {} }, telemetry: { capture_methods: { proxy_request: { stored_requests: 7 } } } },
    frontierStats: null,
    frontierLimits: null,
    projects: null,
    activeProviders: ["openai", "anthropic"],
    plans: {},
    now: NOW,
    ...over,
  };
}

function sel(over: Partial<Selection> = {}): Selection {
  return { source: "api", focus: "global", period: "thisMonth", projectScope: false, project: "all", options: NO_OPTIONS, ...over };
}

describe("periods", () => {
  it.each([
    ["thisMonth", "Mar 01, 2026 - Mar 15, 2026"],
    ["last7", "Mar 09, 2026 - Mar 15, 2026"],
    ["last30", "Feb 14, 2026 - Mar 15, 2026"],
  ] as const)("labels %s as %s and ends at the day's last millisecond", (period, label) => {
    const r = periodRange(period, NOW);
    expect(r.label).toBe(label);
    expect(r.end).toEqual(new Date(2026, 2, 15, 23, 59, 59, 999));
    expect(r.start.getHours()).toBe(0);
  });
});

describe("row dates", () => {
  it.each([
    ["2026-03-14", new Date(2026, 2, 14, 12)],
    ["2025-12-31", new Date(2025, 11, 31, 12)],
    ["Mar 16", new Date(2026, 2, 16, 12)],
    ["Mar 17", new Date(2025, 2, 17, 12)],
    ["Dec 31", new Date(2025, 11, 31, 12)],
    ["Sept 3", new Date(2025, 8, 3, 12)],
    ["Feb 30", null],
    ["2026-02-30", null],
    ["yesterday", null],
    [null, null],
  ])("reads %s", (text, want) => {
    expect(rowDate(text, NOW)).toEqual(want);
  });
});

describe("number rules", () => {
  it.each([
    [[], { value: null, partial: false }],
    [[{ value: null, partial: false }], { value: null, partial: false }],
    [
      [
        { value: 1.00004, partial: false },
        { value: 2, partial: false },
      ],
      { value: 3, partial: false },
    ],
    [
      [
        { value: 1, partial: false },
        { value: null, partial: false },
      ],
      { value: 1, partial: true },
    ],
    [
      [
        { value: 1, partial: true },
        { value: 2, partial: false },
      ],
      { value: 3, partial: true },
    ],
  ])("sums %j to %j", (parts, want) => {
    expect(sumAmounts(parts)).toEqual(want);
  });

  it.each([
    [{ value: null, partial: false }, 4, "—"],
    [{ value: 1.5, partial: true }, 2, "≥$1.50"],
    [{ value: 0, partial: false }, 4, "$0.0000"],
  ])("shows %j with %i decimals as %s", (amount, decimals, text) => {
    expect(moneyText(amount, decimals)).toBe(text);
  });

  it.each([
    [null, "—"],
    [999.4, "999"],
    [1500, "1.5k"],
    [2_340_000, "2.3M"],
  ])("counts %s as %s", (n, text) => {
    expect(countText(n)).toBe(text);
  });
});

describe("API rows", () => {
  it("keeps unknown and partial amounts per provider and sums each row", () => {
    const m = billingModel(inputs(), sel());
    expect(m.slice.visible).toEqual(["openai", "anthropic"]);
    expect(m.slice.rows.map((r) => [r.date, r.amount])).toEqual([
      ["2026-03-01", { value: 1.75, partial: false }],
      ["2026-03-05", { value: 0.1, partial: true }],
      ["2026-03-10", { value: 0.5, partial: true }],
      ["2026-03-14", { value: 2.125, partial: true }],
    ]);
    expect(m.slice.rows[2].providers.openai).toEqual({ value: null, partial: false });
    expect(m.slice.total).toEqual({ value: 4.475, partial: true });
    expect(m.slice.providerTotals).toEqual({ openai: { value: 3.6, partial: true }, anthropic: { value: 0.875, partial: false } });
    // A partial total drops every percent; the first unknown part makes the running sum partial.
    expect(m.slice.rows.map((r) => r.percentOfTotal)).toEqual([null, null, null, null]);
    expect(m.slice.rows.map((r) => r.cumulative)).toEqual([
      { value: 1.75, partial: false },
      { value: 1.85, partial: true },
      { value: 2.35, partial: true },
      { value: 4.475, partial: true },
    ]);
    expect(m.slice.rows.map((r) => r.dayDelta)).toEqual([null, null, null, null]);
    expect(m.cards.map((c) => [c.title, c.value, c.sub])).toEqual([
      ["CURRENT BILL", "≥$4.4750", "4 days in view"],
      ["PROJECTED MONTHLY", "≥$34.68", "31 day estimate"],
      ["DAILY RUN RATE", "≥$1.1188", "avg cost per day"],
    ]);
  });

  it("gives percent, running sum and day delta for clean rows", () => {
    const m = billingModel(inputs(), sel({ focus: "anthropic" }));
    expect(m.slice.rows.map((r) => [r.date, r.amount.value, r.percentOfTotal, r.cumulative.value, r.dayDelta])).toEqual([
      ["2026-03-01", 0.25, 28.57, 0.25, null],
      ["2026-03-05", 0, 0, 0.25, -0.25],
      ["2026-03-10", 0.5, 57.14, 0.75, 0.5],
      ["2026-03-14", 0.125, 14.29, 0.875, -0.375],
    ]);
  });

  it("lists only registry providers and falls back to the global focus", () => {
    const m = billingModel(inputs(), sel({ focus: "mystery" }));
    expect(m.focus).toBe("global");
    expect(m.inUse).not.toContain("mystery");
  });

  it("says when the period has no rows", () => {
    const m = billingModel(inputs({ spending: [SPENDING[0]] }), sel({ period: "last7" }));
    expect(m.slice.rows).toEqual([]);
    expect(m.slice.emptyText).toBe("No billed API spend recorded for this period.");
    expect(m.cards[0].value).toBe("—");
    expect(m.emptyText).toBe("Live API telemetry exists, but nothing falls inside the current date range, provider scope, or project scope.");
  });

  // The service sends a row for every day; a day without stored rows has no
  // amount and names no provider.
  const quiet = (date: string) => ({ date, amount: null, amount_partial: false, requests: 0, providers_partial: {}, __capture: {} });
  const month = Array.from({ length: 15 }, (_, i) => quiet(`2026-03-${String(i + 1).padStart(2, "0")}`));

  it("reaches the empty state on a fresh install, where every day is without rows", () => {
    const m = billingModel(inputs({ spending: month, stats: {} }), sel());
    expect(m.slice.rows).toEqual([]);
    expect(m.cards[0].value).toBe("—");
    expect(m.emptyText).toBe(
      "No live API spend is stored for this view yet. This panel only uses source=live API rows from proxy_request and/or polling_admin.",
    );
  });

  it("runs the rate over the days with data, not every day of the month", () => {
    const spending = month.map((row) =>
      row.date === "2026-03-14"
        ? { ...row, amount: 3, requests: 2, openai: 3 }
        : row.date === "2026-03-15"
          ? { ...row, amount: 1, requests: 1, openai: 1 }
          : row,
    );
    const m = billingModel(inputs({ spending }), sel());
    expect(m.slice.rows.map((r) => r.date)).toEqual(["2026-03-14", "2026-03-15"]);
    expect(m.cards.map((c) => [c.title, c.value, c.sub])).toEqual([
      ["CURRENT BILL", "$4.0000", "2 days in view"],
      ["PROJECTED MONTHLY", "$62.00", "31 day estimate"],
      ["DAILY RUN RATE", "$2.0000", "avg cost per day"],
    ]);
  });

  it.each([
    ["live", {}, 0, "No live API spend is stored for this view yet. This panel only uses source=live API rows from proxy_request and/or polling_admin."],
    [
      "live",
      {},
      2,
      "No live API spend is stored for this view yet. This panel only uses source=live API rows from proxy_request and/or polling_admin. Zodovira/browser telemetry is tracked separately; switch to FRONTIER or COMBINED if that is the only signal available.",
    ],
    ["showcase", {}, 0, "No billed API spend recorded for this period."],
  ])("words the empty %s table", (appMode, stats, frontierCount, text) => {
    const plans: BillingInputs["plans"] = frontierCount
      ? { openai: { provider: "openai", presetId: "chatgpt_plus", tokens: 0, startDate: "", priceUsd: null } }
      : {};
    const m = billingModel(inputs({ appMode, stats, spending: [], plans }), sel());
    expect(m.emptyText).toBe(text);
  });
});

describe("project allocation", () => {
  const projects = {
    alpha: { providers: { anthropic: { cost: 0.4375 }, openai: { cost: 1 } }, spent: 2 },
    big: { providers: { anthropic: { cost: 50 } }, spent: 50 },
    idle: { providers: { anthropic: { cost: 0 } }, spent: 0 },
    bare: { providers: {}, spent: 0 },
  };

  it("scales by the project's share, unknown where the provider's rows are", () => {
    const m = billingModel(inputs({ projects }), sel({ projectScope: true, project: "alpha" }));
    expect(m.slice.ratios).toEqual({ openai: null, anthropic: 0.5 });
    expect(m.slice.estimated).toBe(true);
    expect(m.slice.rows.map((r) => r.providers.anthropic?.value)).toEqual([0.125, undefined, 0.25, 0.0625]);
    expect(m.slice.rows[0].providers.openai).toEqual({ value: null, partial: false });
    // Global focus with a positive project spend bills the project's spend.
    expect(m.cards[0].value).toBe("$2.0000");
    expect(sliceProvenance(m.slice).detail).toBe(
      "Current Billing slice shows ≥$0.4375 proxy-captured API spend with unknown admin-polled API spend. Project scope is estimated via provider allocation ratios, and provenance spend is scaled by the same visible slice.",
    );
  });

  it("caps a ratio at 1", () => {
    const m = billingModel(inputs({ projects }), sel({ projectScope: true, project: "big" }));
    expect(m.slice.ratios).toEqual({ anthropic: 1 });
    expect(m.slice.total).toEqual({ value: 0.875, partial: false });
  });

  it.each([
    ["idle", "No estimated project billing allocation is available for this period."],
    ["bare", "No providers assigned to this project."],
  ])("gives no rows for %s", (project, text) => {
    const m = billingModel(inputs({ projects }), sel({ projectScope: true, project }));
    expect(m.slice.rows).toEqual([]);
    expect(m.emptyText).toBe(text);
  });

  it("sums every project for the all-projects scope and forgets a vanished project", () => {
    expect(selectedProject(sel({ projectScope: true, project: "all" }), projects)).toEqual({
      name: "all",
      costs: { anthropic: 50.4375, openai: 1 },
      spent: 52,
    });
    expect(selectedProject(sel({ projectScope: true, project: "gone" }), projects)).toBeNull();
  });

  it.each([
    ["no key anywhere", {}, {}, ["No spend in view", "No spend in view"]],
    ["a stored key", { api_keys_masked: { anthropic: "sk-a...1234" } }, {}, ["No spend in view", "Configured · no spend in view"]],
    [
      "an environment key",
      {},
      { api: { providers: { openai: { key_source: "env" }, anthropic: { key_source: null } } } },
      ["Configured · no spend in view", "No spend in view"],
    ],
  ])("calls a provider without spend configured only when its key is set up: %s", (_name, settings, background, subs) => {
    const quiet = inputs({ spending: [{ date: "2026-03-09", amount: 0, openai: 0, anthropic: 0 }] });
    const keyed = { ...quiet, keyedProviders: keyedProviders(settings, background) };
    const m = billingModel(keyed, sel());
    expect(providerChips(m.slice, keyed, null, "global").map((c) => c.sub)).toEqual(subs);
    // Where every provider is set up (the demo modes) the chip says so.
    expect(providerChips(m.slice, quiet, null, "global").map((c) => c.sub)).toEqual(["Configured · no spend in view", "Configured · no spend in view"]);
  });

  it("words the chips by scope", () => {
    const m = billingModel(inputs({ projects }), sel({ projectScope: true, project: "big" }));
    const chips = providerChips(m.slice, inputs({ projects }), m.project, m.focus);
    expect(chips.map((c) => [c.provider, c.sub, c.dimmed])).toEqual([
      ["openai", "Outside selected project", true],
      ["anthropic", "100.0% of scoped total", false],
    ]);
    const focused = billingModel(inputs(), sel({ focus: "anthropic" }));
    expect(providerChips(focused.slice, inputs(), null, "anthropic").map((c) => [c.sub, c.locked])).toEqual([
      ["Outside provider focus", false],
      ["100.0% of total", true],
    ]);
  });
});

describe("provenance", () => {
  it.each([
    [{ proxy_request: 3 }, "[LIVE] PROXY", "Live API history comes from 3 proxy-captured requests."],
    [{ polling_admin: 2 }, "[LIVE] POLL", "Live API history comes from 2 admin-polled requests."],
    [{ assistant_cloud: 1 }, "[LIVE] ASSIST", "Live API history comes from 1 Vexa Assistant cloud requests."],
    [{ legacy_unknown: 4 }, "[LIVE] LEGACY", "Live API history comes from 4 legacy API rows."],
    [
      { proxy_request: 2, polling_admin: 1, legacy_unknown: 5 },
      "[LIVE] MIX",
      "Live API history intentionally combines 2 proxy-captured requests with 1 admin-polled requests with 5 legacy API rows.",
    ],
    [{}, "[LIVE] EMPTY", "No proxy-captured or admin-polled live API rows are stored yet."],
  ])("labels stored counts %j", (counts, label, detail) => {
    const capture_methods = Object.fromEntries(Object.entries(counts).map(([k, n]) => [k, { stored_requests: n }]));
    expect(liveProvenance({ telemetry: { capture_methods } })).toEqual({ label, detail });
  });

  it("labels the visible slice by its capture spend", () => {
    const proxyOnly = billingModel(inputs(), sel({ focus: "anthropic" }));
    expect(sliceProvenance(proxyOnly.slice)).toEqual({ label: "[LIVE] PROXY", detail: "Current Billing slice shows $0.8750 proxy-captured API spend." });
    const mixed = billingModel(inputs(), sel());
    expect(sliceProvenance(mixed.slice)).toEqual({
      label: "[LIVE] MIX",
      // The 14th's openai amount is a lower bound, so its method sums are too.
      detail: "Current Billing slice shows ≥$3.3750 proxy-captured API spend with ≥$1.0000 admin-polled API spend.",
    });
    const none = apiSlice(inputs({ spending: [{ date: "2026-03-02", openai: 1 }] }), sel(), null, ["openai"], "global");
    expect(sliceProvenance(none)).toEqual({ label: "[LIVE] EMPTY", detail: "No live API spend is visible in the current Billing slice." });
  });
});

describe("Zodovira and combined rows", () => {
  const refresh = new Date(2026, 2, 15, 15, 30).getTime() / 1000;
  const zodovira = inputs({
    frontierStats: {
      providers: {
        anthropic: { cost: 12.5, cost_partial: true, requests: 10, tokens: 5000, windows: { seven_days_tokens: 1200, month_tokens: 4500 } },
        openai: { requests: 0, tokens: 0 },
        google: { requests: 3, tokens: 100 },
      },
    },
    // Timers come as flags or as 1/0.
    frontierLimits: {
      claude: { limit_active: 1, refresh_at: refresh, estimated_tokens: 2000 },
      chatgpt: { limit_active: false },
      gemini: { limit_active: true, refresh_at: refresh + 3600 },
    },
    plans: {
      anthropic: { provider: "anthropic", presetId: "claude_max", tokens: 0, startDate: "2026-03-01", priceUsd: null },
      openai: { provider: "openai", presetId: "openai_custom", tokens: 5_000_000, startDate: "2026-03-02", priceUsd: null },
    },
  });

  // The model is worked out again on every change of the records: a
  // toLocale*String call with options builds a new formatter each time.
  it("writes its dates without a formatter made per text", () => {
    const made = [vi.spyOn(Date.prototype, "toLocaleDateString"), vi.spyOn(Date.prototype, "toLocaleString")];
    try {
      const m = billingModel(zodovira, sel({ source: "combined" }));
      expect(m.range.label).toBe("Mar 01, 2026 - Mar 15, 2026");
      expect(m.frontier.map((f) => f.resetText)).toContain("Reset: Mar 15 · 3:30 PM");
      for (const spy of made) expect(spy).not.toHaveBeenCalled();
    } finally {
      for (const spy of made) spy.mockRestore();
    }
  });

  it("reads equivalents, plans, cycles and timers", () => {
    const m = billingModel(zodovira, sel({ source: "frontier" }));
    expect(
      m.frontier.map((f) => [f.provider, f.equivalent, f.observedTokens, f.plan.status, f.plan.label, f.plan.fee, f.contextType, f.cycleType, f.resetText]),
    ).toEqual([
      [
        "anthropic",
        { value: 12.5, partial: true },
        4500,
        "CONFIGURED",
        "Max 5x ($100)",
        100,
        "Subscription plan",
        "Rolling 5h window",
        "Reset: Mar 15 · 3:30 PM",
      ],
      [
        "openai",
        { value: 0, partial: false },
        0,
        "CONFIGURED",
        "Custom Budget",
        null,
        "Usage-based API plan",
        "Subscription cycle",
        "Reset: provider-defined window",
      ],
      [
        "google",
        { value: null, partial: false },
        100,
        "UNCONFIGURED",
        "No plan configured",
        null,
        "Preset browser plan",
        "Windowed 6h cycle",
        "Reset: Mar 15 · 4:30 PM",
      ],
    ]);
    expect(m.frontier[0].timerTokens).toBe(2000);
    expect(m.cards.map((c) => [c.title, c.value, c.sub])).toEqual([
      ["OWED / PLAN CONTEXT", "$100.00", "sum of encoded subscription fees in view"],
      ["PLAN COVERAGE", "2/3", "providers with configured plans"],
      ["NEXT RESET", "Mar 15 · 3:30 PM", "earliest active provider reset"],
    ]);
    expect(billingModel(zodovira, sel({ source: "frontier", period: "last7" })).frontier[0].observedTokens).toBe(1200);
  });

  it.each([
    [
      "anthropic",
      ["$100.00", "subscription fee encoded in saved plan"],
      ["CONFIGURED", "Max 5x ($100) · Subscription plan"],
      ["Mar 15 · 3:30 PM", "Rolling 5h window · Reset: Mar 15 · 3:30 PM"],
    ],
    [
      "google",
      ["—", "Zodovira usage shown as API-equivalent only"],
      ["UNCONFIGURED", "No plan configured · Preset browser plan"],
      ["Mar 15 · 4:30 PM", "Windowed 6h cycle · Reset: Mar 15 · 4:30 PM"],
    ],
  ])("gives the cards of one provider (%s)", (focus, owed, status, reset) => {
    const cards = billingModel(zodovira, sel({ source: "frontier", focus })).cards;
    expect(cards.map((c) => [c.value, c.sub])).toEqual([owed, status, reset]);
  });

  it("adds API spend to the plan fee or the equivalent", () => {
    const m = billingModel(zodovira, sel({ source: "combined" }));
    expect(m.combined.map((c) => [c.provider, c.api, c.exposure, c.planContext])).toEqual([
      ["openai", { value: 3.6, partial: true }, { value: 3.6, partial: true }, "Custom Budget"],
      ["anthropic", { value: 0.875, partial: false }, { value: 100.875, partial: false }, "100.00 encoded plan fee"],
      ["google", { value: 0, partial: false }, { value: 0, partial: true }, "No plan configured"],
    ]);
    expect(m.cards.map((c) => [c.title, c.value])).toEqual([
      ["API SPEND (BILLED)", "≥$4.48"],
      ["PLAN CONTEXT", "$100.00"],
      ["EXPOSURE ESTIMATE", "≥$104.48"],
    ]);
  });
});

describe("plans in view", () => {
  const stored = { openai: { provider: "openai", presetId: "chatgpt_plus", tokens: 0, startDate: "2026-03-02", priceUsd: 25 } };
  it("seeds the showcase plans only while the showcase store is empty", () => {
    expect(Object.keys(billingPlans("showcase", {})).sort()).toEqual(["anthropic", "google", "openai"]);
    expect(billingPlans("showcase", {}).anthropic).toEqual({
      provider: "anthropic",
      presetId: "claude_max",
      tokens: 0,
      startDate: "2026-03-01",
      priceUsd: null,
    });
    expect(billingPlans("showcase", stored)).toBe(stored);
    expect(billingPlans("live", {})).toEqual({});
    expect(billingPlans("sandbox", {})).toEqual({});
  });
});
