// The subscription plans of the browser chat apps (Zodovira usage), the
// user's plan per provider, and the helpers that look plans up, resolve
// their price and word them. Billing and Token Intelligence read the same
// records, so these are exported from the main module.
import { nonNegativeOrNull, objectOrNull } from "../../runtime/json";
import { madeOnFirstUse } from "../../runtime/made-on-first-use";
export type PriceBasis = "month" | "seat_month" | "sales" | "custom";
export type PriceConfidence = "official" | "reported" | "unconfirmed";

export interface PlanSource {
  url: string | null;
  confidence: PriceConfidence | null;
  verifiedOn: string | null;
}

export interface PlanPreset {
  id: string;
  name: string;
  kind: "subscription_plan";
  priceUsd: number | null;
  priceBasis: PriceBasis;
  quota: string | null;
  source: PlanSource;
  note: string | null;
  isCustom: boolean;
  tokens: 0;
  desc: string;
}

export interface FrontierPlanConfig {
  provider: string;
  presetId: string;
  tokens: number;
  startDate: string;
  priceUsd: number | null;
}

export type PlanStore = Record<string, FrontierPlanConfig>;

const VERIFIED_ON = "2026-10-06";

// The providers' public pricing pages.
const PAGES = {
  anthropic: "https://www.anthropic.com/pricing",
  openai: "https://openai.com/chatgpt/pricing/",
  googlePremium: "https://one.google.com/about/ai-premium",
  googlePlans: "https://one.google.com/about/plans",
} as const;

function source(url: string | null, confidence: PriceConfidence | null): PlanSource {
  return { url, confidence, verifiedOn: url ? VERIFIED_ON : null };
}

const NONE = source(null, null);

type Row = [id: string, name: string, price: number | null, basis: PriceBasis, quota: string | null, source: PlanSource, note: string | null];

const ROWS: Record<string, Row[]> = {
  openai: [
    ["openai_free", "Free ($0)", 0, "month", "Free tier limits", NONE, null],
    ["openai_go", "Go ($8)", 8, "month", null, source(PAGES.openai, "unconfirmed"), "Regional pricing varies"],
    ["chatgpt_plus", "Plus ($20)", 20, "month", "Plus usage · Codex included", source(PAGES.openai, "reported"), null],
    ["openai_pro_100", "Pro 100 ($100)", 100, "month", "Pro models · Codex included", source(PAGES.openai, "reported"), null],
    ["openai_pro", "Pro 200 ($200)", 200, "month", "Pro models · Codex included", source(PAGES.openai, "reported"), null],
    ["openai_pro_500", "Pro 500 ($500)", 500, "month", "~25× Plus usage · Ultrafast · Codex", source(PAGES.openai, "reported"), null],
    ["chatgpt_team", "Business (per seat)", null, "seat_month", null, source(PAGES.openai, "reported"), "Per-seat price depends on billing term — enter yours"],
    ["openai_enterprise", "Enterprise (Sales)", null, "sales", null, NONE, null],
    ["openai_custom", "Custom Budget", null, "custom", null, NONE, null],
  ],
  anthropic: [
    ["anthropic_free", "Free ($0)", 0, "month", "Free tier limits", NONE, null],
    ["claude_pro", "Pro ($20)", 20, "month", "Pro usage · Claude Code included", source(PAGES.anthropic, "official"), null],
    ["claude_max", "Max 5x ($100)", 100, "month", "5× Pro usage · Claude Code", source(PAGES.anthropic, "official"), null],
    ["claude_max_20x", "Max 20x ($200)", 200, "month", "20× Pro usage · Claude Code", source(PAGES.anthropic, "reported"), null],
    ["claude_team", "Team Standard ($25/seat)", 25, "seat_month", null, source(PAGES.anthropic, "official"), "$20/seat billed annually"],
    ["claude_team_premium", "Team Premium ($125/seat)", 125, "seat_month", null, source(PAGES.anthropic, "official"), "$100/seat billed annually"],
    ["anthropic_enterprise", "Enterprise (Sales)", null, "sales", null, NONE, "Seat price + usage at API rates"],
    ["anthropic_custom", "Custom Budget", null, "custom", null, NONE, null],
  ],
  google: [
    ["google_basic", "Free ($0)", 0, "month", "Free Gemini limits", NONE, null],
    [
      "google_ai_plus",
      "Google AI Plus",
      null,
      "month",
      null,
      source(PAGES.googlePlans, "unconfirmed"),
      "Sources disagree on the current US price — enter what you pay",
    ],
    ["gemini_adv", "Google AI Pro ($19.99)", 19.99, "month", null, source(PAGES.googlePremium, "official"), null],
    [
      "google_ai_ultra",
      "Google AI Ultra (from $99.99)",
      99.99,
      "month",
      null,
      source(PAGES.googlePremium, "official"),
      "Higher Ultra tiers exist — enter your price if different",
    ],
    ["google_custom", "Custom Budget", null, "custom", null, NONE, null],
  ],
};

export const PLAN_CATALOG: Readonly<Record<string, readonly PlanPreset[]>> = Object.freeze(
  Object.fromEntries(
    Object.entries(ROWS).map(([provider, rows]) => [
      provider,
      Object.freeze(
        rows.map(([id, name, priceUsd, priceBasis, quota, src, note]): PlanPreset => {
          const isCustom = priceBasis === "custom";
          return {
            id,
            name,
            kind: "subscription_plan",
            priceUsd,
            priceBasis,
            quota,
            source: src,
            note,
            isCustom,
            tokens: 0,
            desc: isCustom ? "User-configured budget" : (quota ?? "Dynamic / unmetered plan"),
          };
        }),
      ),
    ]),
  ),
);

export const PLAN_PROVIDERS: readonly string[] = Object.freeze(Object.keys(ROWS));

export const PLAN_DISPLAY_NAMES: Readonly<Record<string, string>> = Object.freeze({
  openai_free: "OpenAI Free",
  openai_go: "OpenAI Go",
  chatgpt_plus: "ChatGPT Plus",
  openai_pro_100: "ChatGPT Pro 100",
  openai_pro: "ChatGPT Pro 200",
  openai_pro_500: "ChatGPT Pro 500",
  chatgpt_team: "OpenAI Business",
  openai_enterprise: "OpenAI Enterprise",
  openai_custom: "Custom OpenAI Plan",
  anthropic_free: "Anthropic Free",
  claude_pro: "Claude Pro",
  claude_max: "Claude Max 5x",
  claude_max_20x: "Claude Max 20x",
  claude_team_premium: "Claude Team Premium",
  claude_team: "Claude Team",
  anthropic_enterprise: "Anthropic Enterprise",
  anthropic_custom: "Custom Anthropic Plan",
  google_basic: "Google Basic",
  google_ai_plus: "Google AI Plus",
  gemini_adv: "Google AI Pro",
  google_ai_ultra: "Google AI Ultra",
  google_custom: "Custom Google Plan",
});

export const CREDIT_KIND_LABELS: Readonly<Record<string, string>> = Object.freeze({
  promotional_credit: "Promotional credit",
  goodwill_credit: "Goodwill / support credit",
  prepaid_topup: "Prepaid top-up",
});

export const BILLING_KIND_LABELS: Readonly<Record<string, string>> = Object.freeze({
  api_usage: "API usage",
  subscription: "Subscription",
  unknown: "Not stated",
});

export function findPlan(provider: unknown, planId: unknown): PlanPreset | null {
  if (typeof provider !== "string" || typeof planId !== "string" || provider === "" || planId === "") return null;
  return PLAN_CATALOG[provider]?.find((p) => p.id === planId) ?? null;
}

export interface ResolvedPrice {
  priceUsd: number | null;
  basis: PriceBasis | null;
  source: "operator" | "preset" | null;
}

export function resolvePlanPrice(config: Partial<FrontierPlanConfig> | null | undefined, preset?: PlanPreset | null): ResolvedPrice {
  const plan = preset === undefined ? findPlan(config?.provider, config?.presetId) : preset;
  const operator = nonNegativeOrNull(config?.priceUsd);
  if (operator !== null) return { priceUsd: operator, basis: plan?.priceBasis ?? "month", source: "operator" };
  if (plan && plan.priceUsd !== null) return { priceUsd: plan.priceUsd, basis: plan.priceBasis, source: "preset" };
  return { priceUsd: null, basis: plan?.priceBasis ?? null, source: null };
}

export function planSourceLabel(plan: PlanPreset | null | undefined): string | null {
  switch (plan?.source.confidence) {
    case "official":
      return `list price · ${plan.source.verifiedOn}`;
    case "reported":
      return `reported · ${plan.source.verifiedOn}`;
    case "unconfirmed":
      return "unconfirmed — enter yours";
    default:
      return null;
  }
}

export function dollarsText(amount: number): string {
  return `$${Number.isInteger(amount) ? String(amount) : amount.toFixed(2)}`;
}

export function planPriceText(plan: PlanPreset | null | undefined): string | null {
  if (!plan || plan.isCustom) return null;
  if (plan.priceBasis === "sales") return "Contact sales";
  if (plan.priceUsd === null) return "Price: enter yours";
  return `${dollarsText(plan.priceUsd)}${plan.priceBasis === "seat_month" ? "/seat/mo" : "/mo"}`;
}

const DAY = /^(\d{4})-(\d{2})-(\d{2})$/;

// A plan's reset date as local midnight, or null for anything else.
export function parsePlanDate(text: unknown): Date | null {
  const m = typeof text === "string" ? DAY.exec(text.trim()) : null;
  if (!m) return null;
  const date = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  return date.getMonth() === Number(m[2]) - 1 ? date : null;
}

// Written on every redraw of the hero: a toLocaleDateString call with
// options would build a formatter each time.
const resetDay = madeOnFirstUse(() => new Intl.DateTimeFormat("en-US", { month: "short", day: "numeric", year: "numeric" }));

export function resetDateText(text: string): string {
  const date = parsePlanDate(text);
  return date ? resetDay().format(date) : text;
}

// Today as the editor's date field writes it (local calendar day).
export function localDateText(now: Date): string {
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

// Plan stores per app mode.
export const PLAN_STORE_KEYS: Readonly<Record<string, string>> = Object.freeze({
  live: "vexa-frontier-plan-configs",
  showcase: "vexa-frontier-plan-configs-showcase",
  sandbox: "vexa-frontier-plan-configs-sandbox",
});
export const LEGACY_PLAN_KEY = "vexa-frontier-plan-config";

export interface PlanStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

function parseRecord(text: string | null): Record<string, unknown> | null {
  if (text === null) return null;
  try {
    const value: unknown = JSON.parse(text);
    return objectOrNull(value);
  } catch {
    return null;
  }
}

function safeGet(storage: PlanStorage | null, key: string): string | null {
  try {
    return storage ? storage.getItem(key) : null;
  } catch {
    return null;
  }
}

// The mode's plan store; unreadable values count as empty. Live mode adopts
// the older single-plan record while its own key is empty.
export function readPlanStore(appMode: string, storage: PlanStorage | null): PlanStore {
  const key = PLAN_STORE_KEYS[appMode] ?? PLAN_STORE_KEYS.live;
  const stored = parseRecord(safeGet(storage, key));
  if (stored && Object.keys(stored).length > 0) return stored as PlanStore;
  if (appMode === "live") {
    const legacy = parseRecord(safeGet(storage, LEGACY_PLAN_KEY));
    if (legacy && typeof legacy.provider === "string" && legacy.provider !== "") return { [legacy.provider]: legacy as unknown as FrontierPlanConfig };
  }
  return {};
}

export function writePlanStore(appMode: string, store: PlanStore, storage: PlanStorage | null): void {
  try {
    storage?.setItem(PLAN_STORE_KEYS[appMode] ?? PLAN_STORE_KEYS.live, JSON.stringify(store));
  } catch {
    // A full or unavailable storage keeps the plans of this page only.
  }
}

// What the editor saves from its fields.
// The price field takes the price the operator pays, or nothing for the
// list price; anything else is refused rather than quietly dropped.
export const PLAN_PRICE_ERROR = "Enter the price you pay as $0 or more, or leave the field empty to use the list price.";

export function planPriceError(priceText: string): string | null {
  const text = priceText.trim();
  if (text === "") return null;
  return nonNegativeOrNull(Number(text)) === null ? PLAN_PRICE_ERROR : null;
}

export function planFromEditor(fields: { provider: string; presetId: string; budgetText: string; startDate: string; priceText: string }): FrontierPlanConfig {
  const plan = findPlan(fields.provider, fields.presetId);
  const budget = Number.parseInt(fields.budgetText, 10);
  const price = fields.priceText.trim() === "" ? null : nonNegativeOrNull(Number(fields.priceText));
  return {
    provider: fields.provider,
    presetId: fields.presetId,
    tokens: plan?.isCustom ? (Number.isFinite(budget) ? budget : 0) : (plan?.tokens ?? 0),
    startDate: fields.startDate,
    priceUsd: price,
  };
}
