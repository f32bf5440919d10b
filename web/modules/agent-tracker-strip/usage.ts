// Agent usage telemetry: the backend's usage snapshot for Codex and Claude
// Code, normalised into session (5 h) and weekly (7 d) windows with their
// freshness, confidence and status. Pure; every time-dependent field takes
// `nowMs` so a render recomputes it.
import { type JsonObject as Json, numericOrNull, objectOrNull } from "../../runtime/json";

export type TrackerAgentId = "codex" | "claude-code";
export type TelemetryStatus = "Connected" | "Local Snapshot" | "Stale" | "Unknown" | "Unavailable" | "Demo";
export type WindowState = "valid" | "rolled";
export type WindowConfidence = "live" | "last-known" | "rolled";

export const CLOCK_SKEW_MS = 2 * 60 * 1000;
export const SESSION_MINUTES = 300;
export const WEEKLY_MINUTES = 10080;

export const SOURCE_CLASS_DESCRIPTIONS: Readonly<Record<string, string>> = Object.freeze({
  codex_rollout_jsonl: "local Codex rollout",
  codex_account_rate_limits: "Codex account usage via local codex app-server",
  claude_statusline_push: "local Claude Code statusline, terminal sessions only",
  claude_code_session_measure: "Vexa usage mod, Claude Code Desktop + terminal sessions",
  demo_synthetic: "synthetic demo data, not your account",
});

export interface UsageWindow {
  usedPercent: number | null;
  windowMinutes: number | null;
  resetAtMs: number | null;
  resetProjected: boolean;
  exhausted: boolean;
  capturedAtMs: number | null;
  sourceClass: string | null;
  asOfMs: number | null;
  state: WindowState;
  confidence: WindowConfidence;
}

export interface UsageEntry {
  provider: TrackerAgentId;
  available: boolean;
  reason: string;
  sourceClass: string | null;
  sourceFile: string | null;
  capturedAtMs: number | null;
  sourceSeenAtMs: number | null;
  session: UsageWindow | null;
  weekly: UsageWindow | null;
  limitReachedType: string | null;
  writer: string | null;
  freshMs: number;
  sourceRetained: boolean;
  semantics: "remaining" | "used";
  sourceLive: boolean;
  telemetryStatus: TelemetryStatus;
  sessionState: WindowState;
  weeklyState: WindowState;
  sessionConfidence: WindowConfidence;
  weeklyConfidence: WindowConfidence;
  planType?: string | null;
  limitId?: string | null;
  limitName?: string | null;
  ordinaryUsageAllowed?: boolean | null;
  resetCreditsAvailable?: number | null;
  nativePrimary?: UsageWindow | null;
  nativeSecondary?: UsageWindow | null;
  rateLimitsByLimitId?: Record<string, CodexLimitBucket>;
}

// One of Codex's other rate-limit buckets, kept for the expanded views.
export interface CodexLimitBucket {
  limitId: string;
  limitName: string | null;
  planType: string | null;
  limitReachedType: string | null;
  primary: UsageWindow | null;
  secondary: UsageWindow | null;
}

export type UsageMap = Partial<Record<TrackerAgentId, UsageEntry>>;

function text(value: unknown): string | null {
  return typeof value === "string" && value.trim() !== "" ? value.trim() : null;
}

// Seconds or milliseconds since the epoch (below 1e12 is seconds), as a
// number or numeric text, or ISO text; anything else is unknown.
export function timestampMs(value: unknown): number | null {
  const n = numericOrNull(value);
  if (n !== null) return n <= 0 ? null : n < 1e12 ? n * 1000 : n;
  const t = text(value);
  if (t === null) return null;
  const parsed = Date.parse(t.replace(/Z$/i, "+00:00"));
  return Number.isFinite(parsed) ? parsed : null;
}

export function freshnessMs(provider: TrackerAgentId, sourceClass: string | null): number {
  if (provider === "codex") return sourceClass === "codex_account_rate_limits" ? 5 * 60 * 1000 : 6 * 60 * 60 * 1000;
  return 5 * 60 * 1000;
}

function captureTooOld(captured: number | null, freshMs: number, nowMs: number): boolean {
  return captured === null || captured > nowMs + CLOCK_SKEW_MS || nowMs - captured > freshMs;
}

export function windowState(resetAtMs: number | null, nowMs: number): WindowState {
  return resetAtMs !== null && resetAtMs < nowMs - CLOCK_SKEW_MS ? "rolled" : "valid";
}

function windowConfidence(
  w: Pick<UsageWindow, "resetAtMs" | "capturedAtMs">,
  entryCaptured: number | null,
  freshMs: number,
  retained: boolean,
  nowMs: number,
): WindowConfidence {
  if (windowState(w.resetAtMs, nowMs) === "rolled") return "rolled";
  if (retained) return "last-known";
  return captureTooOld(w.capturedAtMs ?? entryCaptured, freshMs, nowMs) ? "last-known" : "live";
}

function rawWindow(raw: unknown): Json | null {
  const w = objectOrNull(raw);
  if (!w) return null;
  return numericOrNull(w.used_percent) !== null || timestampMs(w.resets_at) !== null || numericOrNull(w.window_minutes) !== null ? w : null;
}

function normalizeWindow(raw: Json, entryCaptured: number | null, entrySource: string | null, freshMs: number, retained: boolean, nowMs: number): UsageWindow {
  const used = numericOrNull(raw.used_percent);
  const usedPercent = used === null ? null : Math.min(100, Math.max(0, used));
  const base = {
    usedPercent,
    windowMinutes: numericOrNull(raw.window_minutes),
    resetAtMs: timestampMs(raw.resets_at),
    resetProjected: raw.reset_projected === true,
    exhausted: usedPercent !== null && usedPercent >= 100,
    capturedAtMs: timestampMs(raw.captured_at),
    sourceClass: text(raw.source_class) ?? entrySource,
    asOfMs: timestampMs(raw.as_of),
  };
  return { ...base, state: windowState(base.resetAtMs, nowMs), confidence: windowConfidence(base, entryCaptured, freshMs, retained, nowMs) };
}

function codexWindows(raw: Json): { session: Json | null; weekly: Json | null } {
  const candidates = [rawWindow(raw.primary), rawWindow(raw.secondary)].filter((w): w is Json => w !== null);
  const byLength = (minutes: number) => candidates.find((w) => numericOrNull(w.window_minutes) === minutes) ?? null;
  return { session: byLength(SESSION_MINUTES), weekly: byLength(WEEKLY_MINUTES) };
}

// Claude Code windows take the snapshot's source fields when they have
// none; a statusline push carries no capture time of its own.
export function prepareClaudeSnapshot(raw: Json): Json {
  const out: Json = { ...raw };
  let newest: Json | null = null;
  for (const key of ["five_hour", "seven_day"]) {
    const w = rawWindow(raw[key]);
    if (!w) continue;
    const prepared: Json = {
      ...w,
      source_class: w.source_class ?? raw.source_class,
      source_file: w.source_file ?? raw.source_file,
      source_seen_at: w.source_seen_at ?? raw.source_seen_at,
    };
    if (prepared.source_class === "claude_statusline_push") delete prepared.captured_at;
    out[key] = prepared;
    const at = timestampMs(prepared.captured_at);
    if (at !== null && (newest === null || at > (timestampMs(newest.captured_at) ?? 0))) newest = prepared;
  }
  if (newest) {
    out.captured_at = newest.captured_at;
    out.source_class = newest.source_class;
    out.source_file = newest.source_file;
  } else if (out.source_class === "claude_statusline_push") {
    delete out.captured_at;
  }
  return out;
}

function telemetryStatusOf(provider: TrackerAgentId, e: UsageEntry, nowMs: number): TelemetryStatus {
  if (!e.available) return "Unavailable";
  if (!e.session && !e.weekly) return "Unknown";
  if (e.sourceClass === "demo_synthetic") return "Demo";
  if (e.capturedAtMs === null) return provider === "claude-code" ? "Stale" : "Unknown";
  if (e.sourceRetained || captureTooOld(e.capturedAtMs, e.freshMs, nowMs)) return "Stale";
  const live = [e.session, e.weekly].some((w) => w?.confidence === "live");
  if (!live) return "Stale";
  return provider === "claude-code" ? "Local Snapshot" : "Connected";
}

export function normalizeUsageEntry(provider: TrackerAgentId, input: unknown, nowMs: number): UsageEntry {
  let raw = objectOrNull(input) ?? {};
  if (provider === "claude-code") raw = prepareClaudeSnapshot(raw);
  const sourceClass = text(raw.source_class);
  const retained = raw.source_retained === true;
  const freshMs = freshnessMs(provider, sourceClass);
  const capturedAtMs = timestampMs(raw.captured_at);
  const sourceSeenAtMs = timestampMs(raw.source_seen_at) ?? capturedAtMs;
  const windows = provider === "codex" ? codexWindows(raw) : { session: rawWindow(raw.five_hour), weekly: rawWindow(raw.seven_day) };
  const make = (w: Json | null) => (w ? normalizeWindow(w, capturedAtMs, sourceClass, freshMs, retained, nowMs) : null);
  const session = make(windows.session);
  const weekly = make(windows.weekly);
  const available = raw.status === "ok" && (session !== null || weekly !== null || Object.keys(raw).length > 0);
  const partial = {
    provider,
    available,
    reason: text(raw.reason) ?? "",
    sourceClass,
    sourceFile: text(raw.source_file),
    capturedAtMs,
    sourceSeenAtMs,
    session,
    weekly,
    limitReachedType: text(raw.rate_limit_reached_type),
    writer: text(raw.writer),
    freshMs,
    sourceRetained: retained,
  };
  const entry: UsageEntry = {
    ...partial,
    semantics: provider === "codex" ? "remaining" : "used",
    sourceLive: !retained && sourceSeenAtMs !== null && sourceSeenAtMs <= nowMs + CLOCK_SKEW_MS && nowMs - sourceSeenAtMs <= freshMs,
    telemetryStatus: "Unknown",
    sessionState: session?.state ?? "valid",
    weeklyState: weekly?.state ?? "valid",
    sessionConfidence: session?.confidence ?? "last-known",
    weeklyConfidence: weekly?.confidence ?? "last-known",
  };
  entry.telemetryStatus = telemetryStatusOf(provider, entry, nowMs);
  if (provider === "codex") {
    entry.planType = text(raw.plan_type);
    entry.limitId = text(raw.limit_id);
    entry.limitName = text(raw.limit_name);
    entry.ordinaryUsageAllowed = typeof raw.ordinary_usage_allowed === "boolean" ? raw.ordinary_usage_allowed : null;
    entry.resetCreditsAvailable = numericOrNull(raw.reset_credits_available);
    entry.nativePrimary = make(rawWindow(raw.primary));
    entry.nativeSecondary = make(rawWindow(raw.secondary));
    const buckets: Record<string, CodexLimitBucket> = {};
    for (const [id, value] of Object.entries(objectOrNull(raw.rate_limits_by_limit_id) ?? {})) {
      const b = objectOrNull(value);
      if (!b) continue;
      const limitId = text(b.limit_id) ?? id;
      buckets[limitId] = {
        limitId,
        limitName: text(b.limit_name),
        planType: text(b.plan_type),
        limitReachedType: text(b.rate_limit_reached_type),
        primary: make(rawWindow(b.primary)),
        secondary: make(rawWindow(b.secondary)),
      };
    }
    entry.rateLimitsByLimitId = buckets;
  }
  return entry;
}

export const USAGE_AGENT_KEYS: Readonly<Record<TrackerAgentId, string>> = Object.freeze({ codex: "codex", "claude-code": "claude_code" });

export function normalizeUsageSnapshot(snapshot: unknown, nowMs: number): UsageMap {
  const s = objectOrNull(snapshot) ?? {};
  const out: UsageMap = {};
  for (const [id, key] of Object.entries(USAGE_AGENT_KEYS) as [TrackerAgentId, string][]) {
    if (objectOrNull(s[key])) out[id] = normalizeUsageEntry(id, s[key], nowMs);
  }
  return out;
}

function hasWindow(raw: Json, key: string): boolean {
  return key === "claude_code"
    ? rawWindow(raw.five_hour) !== null || rawWindow(raw.seven_day) !== null
    : rawWindow(raw.primary) !== null || rawWindow(raw.secondary) !== null;
}

function mergeClaudeWindow(fresh: Json | null, kept: Json | null, nowMs: number): Json | null {
  if (!kept) return fresh;
  if (!fresh) {
    const reset = timestampMs(kept.resets_at);
    return reset !== null && reset > nowMs ? { ...kept, source_retained: true } : null;
  }
  const freshReset = timestampMs(fresh.resets_at);
  const keptReset = timestampMs(kept.resets_at);
  if (freshReset !== null && keptReset !== null && Math.abs(freshReset - keptReset) > 60000) return freshReset > keptReset ? fresh : kept;
  const freshUsed = numericOrNull(fresh.used_percent);
  const keptUsed = numericOrNull(kept.used_percent);
  if (freshReset !== null && keptReset !== null && freshUsed !== keptUsed) return (freshUsed ?? -1) >= (keptUsed ?? -1) ? fresh : kept;
  const freshAt = timestampMs(fresh.captured_at);
  const keptAt = timestampMs(kept.captured_at);
  if (freshReset === null && keptReset === null && freshAt === null && keptAt === null) {
    return (timestampMs(fresh.source_seen_at) ?? 0) > (timestampMs(kept.source_seen_at) ?? 0) ? fresh : kept;
  }
  return keptAt !== null && (freshAt === null || keptAt >= freshAt) ? kept : fresh;
}

function mergeClaude(fresh: Json, kept: Json, nowMs: number): Json {
  const f = prepareClaudeSnapshot(fresh);
  const k = prepareClaudeSnapshot(kept);
  const out: Json = { ...f };
  let newest: { at: number; fromKept: boolean } | null = null;
  for (const key of ["five_hour", "seven_day"]) {
    const fresh = rawWindow(f[key]);
    const merged = mergeClaudeWindow(fresh, rawWindow(k[key]), nowMs);
    if (merged) out[key] = merged;
    else delete out[key];
    const at = merged ? timestampMs(merged.captured_at) : null;
    if (merged && at !== null && (newest === null || at > newest.at)) newest = { at, fromKept: merged !== fresh };
  }
  // The entry's writer is whoever supplied its newest window.
  if (newest?.fromKept && k.writer !== undefined) out.writer = k.writer;
  const seen = Math.max(timestampMs(f.source_seen_at) ?? 0, timestampMs(k.source_seen_at) ?? 0);
  if (seen > 0) out.source_seen_at = seen;
  return prepareClaudeSnapshot(out);
}

export interface RetentionResult {
  snapshot: Json;
  memory: Json;
  changed: boolean;
}

// A fresh entry with a window replaces (Claude Code: merges into) the
// remembered one; without one the remembered entry stands in, marked retained.
export function retainUsage(fresh: unknown, memory: unknown, nowMs: number): RetentionResult {
  const f = objectOrNull(fresh) ?? {};
  const m = objectOrNull(memory) ?? {};
  const snapshot: Json = {};
  const nextMemory: Json = { ...m };
  for (const key of Object.values(USAGE_AGENT_KEYS)) {
    const entry = objectOrNull(f[key]);
    const kept = objectOrNull(m[key]);
    if (entry && entry.status === "ok" && hasWindow(entry, key)) {
      const use = key === "claude_code" && kept ? mergeClaude(entry, kept, nowMs) : entry;
      snapshot[key] = use;
      nextMemory[key] = use;
    } else if (kept && kept.status === "ok") {
      snapshot[key] = { ...kept, source_retained: true };
    } else if (entry) {
      snapshot[key] = entry;
    }
  }
  return { snapshot, memory: nextMemory, changed: JSON.stringify(nextMemory) !== JSON.stringify(m) };
}

export interface StoredPercent {
  resetAtMs: number | null;
  usedPercent: number;
  capturedAtMs: number | null;
  sourceClass: string | null;
}

export type PercentMemory = Record<string, StoredPercent>;

// Within one Claude Code window (same reset time) the used percent never
// falls; Codex readings pass through.
export function applyMonotonicPercent(entry: UsageEntry, memory: PercentMemory, nowMs: number): { entry: UsageEntry; memory: PercentMemory } {
  if (entry.provider !== "claude-code") return { entry, memory };
  const next: PercentMemory = { ...memory };
  const out: UsageEntry = { ...entry };
  for (const tier of ["session", "weekly"] as const) {
    const w = entry[tier];
    if (!w || w.usedPercent === null) continue;
    const key = `${entry.provider}:${tier}`;
    const stored = memory[key];
    if (stored && stored.resetAtMs === w.resetAtMs && stored.usedPercent > w.usedPercent) {
      const kept = { ...w, usedPercent: stored.usedPercent, capturedAtMs: stored.capturedAtMs, sourceClass: stored.sourceClass, asOfMs: stored.capturedAtMs };
      kept.exhausted = kept.usedPercent >= 100;
      kept.state = windowState(kept.resetAtMs, nowMs);
      kept.confidence = windowConfidence(kept, entry.capturedAtMs, entry.freshMs, entry.sourceRetained, nowMs);
      out[tier] = kept;
    } else {
      next[key] = { resetAtMs: w.resetAtMs, usedPercent: w.usedPercent, capturedAtMs: w.capturedAtMs ?? entry.capturedAtMs, sourceClass: w.sourceClass };
    }
  }
  out.sessionConfidence = out.session?.confidence ?? out.sessionConfidence;
  out.weeklyConfidence = out.weekly?.confidence ?? out.weeklyConfidence;
  return { entry: out, memory: next };
}

function demoWindow(minutes: number, base: number, span: number, nowMs: number): Json {
  const length = minutes * 60 * 1000;
  const reset = Math.ceil((nowMs + 1) / length) * length;
  const fraction = demoFraction(minutes, nowMs);
  return {
    used_percent: Math.round(base + fraction * span),
    window_minutes: minutes,
    resets_at: reset,
    captured_at: nowMs,
    source_class: "demo_synthetic",
  };
}

// Synthetic usage of the demo modes: each window resets at the next
// multiple of its length since the epoch and fills over its span.
export function demoUsage(nowMs: number): UsageMap {
  const common = { status: "ok", source_class: "demo_synthetic", captured_at: nowMs, source_seen_at: nowMs };
  return {
    codex: normalizeUsageEntry("codex", { ...common, primary: demoWindow(300, 6, 38, nowMs), secondary: demoWindow(10080, 18, 52, nowMs) }, nowMs),
    "claude-code": normalizeUsageEntry(
      "claude-code",
      { ...common, five_hour: demoWindow(300, 28, 58, nowMs), seven_day: demoWindow(10080, 22, 48, nowMs) },
      nowMs,
    ),
  };
}

export interface DemoQuotaTile {
  agent: "CLAUDE" | "CODEX";
  tier: "session" | "weekly";
  percent: number;
  semantics: "used" | "remaining";
  source: "DEMO";
}

function demoFraction(minutes: number, nowMs: number): number {
  const length = minutes * 60 * 1000;
  const reset = Math.ceil((nowMs + 1) / length) * length;
  return 1 - (reset - nowMs) / length;
}

// The demo modes' two quota tiles: Claude's session used and Codex's
// weekly left, filling with the same windows as the demo usage.
export function demoQuotaTiles(nowMs: number): [DemoQuotaTile, DemoQuotaTile] {
  return [
    { agent: "CLAUDE", tier: "session", percent: Math.round(28 + demoFraction(SESSION_MINUTES, nowMs) * 58), semantics: "used", source: "DEMO" },
    { agent: "CODEX", tier: "weekly", percent: 100 - Math.round(18 + demoFraction(WEEKLY_MINUTES, nowMs) * 52), semantics: "remaining", source: "DEMO" },
  ];
}

export function relativeAge(atMs: number | null, nowMs: number): string {
  if (atMs === null) return "unknown";
  const s = Math.max(0, (nowMs - atMs) / 1000);
  if (s < 45) return "just now";
  if (s < 3600) return `${Math.max(1, Math.floor(s / 60))}m ago`;
  if (s < 48 * 3600) return `${Math.floor(s / 3600)}h ago`;
  return `${Math.floor(s / 86400)}d ago`;
}
