// The records the main window shares with its views, and how one round of
// the live loop (seven requests in parallel) changes them. A failed request
// keeps the last good value; only a round's exception clears the
// background status.
import { isObject, type JsonObject } from "../../runtime/json";
import type { ApiAnswer, ApiClient } from "../../runtime/api/client";
import { getSettings } from "../../runtime/api/settings";
import { getProviderStats, getSpending, getStats, getWebLimits } from "../../runtime/api/stats";
import { getBackgroundStatus } from "../../runtime/api/status";
import { FLIGHT_RULES_STATUS_DEFAULTS } from "../limits/flight-rules/index";

export type Row = JsonObject;

// What the service reports before its proxy has seen a would-block event.
export const FLIGHT_RULES_DEFAULTS: Readonly<Row> = FLIGHT_RULES_STATUS_DEFAULTS;

export function flightRulesDefaults(): Row {
  return { ...FLIGHT_RULES_DEFAULTS, provider_fallback_models: {} };
}

export function statsSkeleton(): Row {
  return {
    total_requests: 0,
    total_tokens: 0,
    total_cost: 0,
    rpm: 0,
    tpm: 0,
    latency: 0,
    latency_label: "LATENCY",
    latency_scope: "unavailable",
    latency_detail: "",
    providers: {},
    vexa_budget_cycle: null,
    flight_rules: flightRulesDefaults(),
  };
}

export interface Answer {
  ok: boolean;
  status: number;
  body: unknown;
}

export const NOT_SENT: Answer = Object.freeze({ ok: false, status: 0, body: null });

export interface LiveRound {
  stats: Answer;
  providers: Answer;
  spending: Answer;
  settings: Answer;
  webLimits: Answer;
  frontierStats: Answer;
  background: Answer;
}

export interface LiveRecords {
  stats: Row;
  spending: unknown[];
  settingsBody: unknown | undefined;
  frontierLimits: unknown;
  frontierStats: unknown;
  backgroundStatus: unknown;
  liveStatsLoaded: boolean;
  // A statistics record has arrived (the skeleton's zeros are not figures).
  statsAnswered: boolean;
}

export function applyLiveRound(previous: LiveRecords, round: LiveRound): LiveRecords {
  const next: LiveRecords = { ...previous, settingsBody: undefined };
  if (round.settings.ok) next.settingsBody = round.settings.body;
  if (round.webLimits.ok) next.frontierLimits = round.webLimits.body;
  if (round.frontierStats.ok) next.frontierStats = round.frontierStats.body;
  if (round.background.ok) next.backgroundStatus = round.background.body;
  const answer = round.stats.ok && isObject(round.stats.body) ? round.stats.body : null;
  if (answer) {
    const providers = round.providers.ok && isObject(round.providers.body) ? round.providers.body : isObject(answer.providers) ? answer.providers : {};
    next.stats = {
      ...statsSkeleton(),
      ...answer,
      providers,
      flight_rules: isObject(answer.flight_rules) ? answer.flight_rules : flightRulesDefaults(),
    };
    next.statsAnswered = true;
  }
  if (round.stats.ok && round.settings.ok && round.background.ok) next.liveStatsLoaded = true;
  if (round.spending.ok && Array.isArray(round.spending.body)) next.spending = round.spending.body;
  else if (answer) next.spending = [];
  return next;
}

// A route's answer as the records read it: the body of a failure too, and
// NOT_SENT when nothing came back.
export function answerOf(answer: ApiAnswer<unknown>): Answer {
  if (answer.ok) return { ok: true, status: answer.status, body: answer.value };
  return answer.status === 0 ? { ...NOT_SENT } : { ok: false, status: answer.status, body: answer.body ?? null };
}

// The options of every read of the records: the given headers, never cached.
export const freshRead = (headers: Record<string, string> = {}): RequestInit => ({ headers, cache: "no-store" });

// One round of the live records; `headers` go with every request (the mode),
// the background status is always the live one.
export async function fetchLiveRound(client: ApiClient, headers: Record<string, string> = {}): Promise<LiveRound> {
  const [stats, providers, spending, settings, webLimits, frontierStats, background] = await Promise.all([
    getStats(client, "live", freshRead(headers)),
    getProviderStats(client, true, freshRead(headers)),
    getSpending(client, "live", freshRead(headers)),
    getSettings(client, freshRead(headers)),
    getWebLimits(client, freshRead(headers)),
    getStats(client, "frontier", freshRead(headers)),
    getBackgroundStatus(client, freshRead({ ...headers, "X-Vexa-Mode": "live" })),
  ]);
  return {
    stats: answerOf(stats),
    providers: answerOf(providers),
    spending: answerOf(spending),
    settings: answerOf(settings),
    webLimits: answerOf(webLimits),
    frontierStats: answerOf(frontierStats),
    background: answerOf(background),
  };
}

// Built-in demonstration statistics, used when no demo payload is at hand.
const DEMO_PROVIDERS: Array<[string, number, number, number, number, Array<[string, number, number, number]>]> = [
  [
    "google",
    12000,
    3_500_000,
    25,
    45,
    [
      ["Gemini 3.5 Flash", 8000, 2_000_000, 15],
      ["Gemini 3.1 Pro Preview", 4000, 1_500_000, 10],
    ],
  ],
  [
    "anthropic",
    21000,
    6_000_000,
    90,
    82,
    [
      ["Claude Opus 4.7", 15000, 4_000_000, 70],
      ["Claude Sonnet 4.6", 6000, 2_000_000, 20],
    ],
  ],
  [
    "openai",
    12210,
    3_000_000,
    27.5,
    35,
    [
      ["GPT-5.5", 4800, 1_450_000, 19.8],
      ["GPT-5.4", 2300, 650_000, 4.7],
      ["GPT-5.4 Mini", 5110, 900_000, 3],
    ],
  ],
  [
    "deepseek",
    8400,
    2_500_000,
    2.15,
    12,
    [
      ["DeepSeek Reasoner", 5400, 1_500_000, 1.5],
      ["DeepSeek Chat", 3000, 1_000_000, 0.65],
    ],
  ],
  [
    "xai",
    4200,
    1_200_000,
    12.4,
    8,
    [
      ["Grok 4.20 Reasoning", 2200, 700_000, 9.2],
      ["Grok 4.1 Fast", 2000, 500_000, 3.2],
    ],
  ],
  [
    "meta",
    15200,
    4_800_000,
    4.8,
    22,
    [
      ["Llama 4 Maverick", 10200, 3_000_000, 3.2],
      ["Llama 3.3 70B", 5000, 1_800_000, 1.6],
    ],
  ],
  [
    "mistral",
    6100,
    1_900_000,
    14.2,
    15,
    [
      ["Mistral Large 2", 3100, 1_000_000, 12],
      ["Codestral", 3000, 900_000, 2.2],
    ],
  ],
  [
    "alibaba",
    3200,
    900_000,
    1.85,
    5,
    [
      ["Qwen3 Max", 1200, 400_000, 1.25],
      ["Qwen Plus", 2000, 500_000, 0.6],
    ],
  ],
  [
    "together",
    5500,
    1_400_000,
    3.4,
    9,
    [
      ["DeepSeek R1", 2500, 800_000, 1.85],
      ["Qwen3 Coder Next", 3000, 600_000, 1.55],
    ],
  ],
];

export function builtInDemoStats(): Row {
  const providers: Row = {};
  for (const [id, requests, tokens, cost, usage, models] of DEMO_PROVIDERS) {
    providers[id] = {
      requests,
      tokens,
      cost,
      usage,
      models: Object.fromEntries(models.map(([name, r, t, c]) => [name, { requests: r, tokens: t, cost: c }])),
    };
  }
  return {
    total_requests: 45210,
    total_tokens: 12_500_000,
    total_cost: 142.5,
    rpm: 840,
    tpm: 2_450_000,
    flight_rules: flightRulesDefaults(),
    providers,
  };
}

export function generatedDemoDays(today: Date, random: () => number = Math.random): Row[] {
  const rows: Row[] = [];
  for (let n = 0; n < 30; n += 1) {
    const day = new Date(today.getFullYear(), today.getMonth(), today.getDate() - 29 + n);
    rows.push({
      date: day.toLocaleDateString("en-US", { month: "short", day: "numeric" }),
      amount: 1200 + random() * 400 * (1 + 0.04 * n) + 80 * n,
      google: 400 + random() * 200 + 25 * n,
      anthropic: 350 + random() * 180 + 30 * n,
      openai: 250 + random() * 150 + 20 * n,
    });
  }
  return rows;
}
