// Session replay rows: Live rows from the service's persisted request
// history, demo rows from the demo engine's calls (never mixed), and the
// texts the view shows for them. Unknown tokens and cost stay unknown.
import { finiteOrNull, asObject } from "../../../runtime/json";
import { PROVIDER_META } from "../../../runtime/index";
import { madeOnFirstUse } from "../../../runtime/made-on-first-use";
import { demoCalls, demoCallId } from "../../terminal/demo-calls";
import { groupedNumber } from "../../../modules/useCockpitProjectScope/index";

export interface ReplayRow {
  id: string;
  timestamp: number;
  model: string;
  provider: string;
  color: string;
  latencyMs: number;
  inputTokens: number | null;
  outputTokens: number | null;
  cost: string | null;
  project: string;
  cached: boolean;
  captureMethod: string;
  isAssistant: boolean;
  isDemo?: boolean;
  sourceLabel?: string;
}

function trimmedLower(value: unknown): string {
  return typeof value === "string" ? value.trim().toLowerCase() : "";
}

function colorOf(provider: string): string {
  return PROVIDER_META[provider]?.color || "#888888";
}

function count(value: unknown, round: boolean): number | null {
  const n = finiteOrNull(value);
  if (n === null) return null;
  return Math.max(0, round ? Math.round(n) : n);
}

// The 31-multiplier hash over UTF-16 code units, kept to signed 32 bits.
export function stringHash(text: string): number {
  let h = 0;
  for (let i = 0; i < text.length; i++) h = (Math.imul(31, h) + text.charCodeAt(i)) | 0;
  return Math.abs(h);
}

export function liveReplayRows(entries: unknown, nowMs: number): ReplayRow[] {
  if (!Array.isArray(entries)) return [];
  return entries.map((raw, i): ReplayRow => {
    const e = asObject(raw);
    const provider = trimmedLower(e.provider) || "unknown";
    const parsed = typeof e.timestamp === "string" ? Date.parse(e.timestamp) : Number.NaN;
    const timestamp = finiteOrNull(e.timestamp) ?? (Number.isFinite(parsed) ? parsed : nowMs - i * 1000);
    const captureMethod = trimmedLower(e.capture_method) || "legacy_unknown";
    const cost = finiteOrNull(e.cost);
    return {
      id: typeof e.id === "string" && e.id !== "" ? e.id : `${captureMethod}-${i}`,
      timestamp,
      model: typeof e.model === "string" && e.model !== "" ? e.model : "unknown",
      provider,
      color: colorOf(provider),
      latencyMs: Math.max(0, finiteOrNull(e.latency_ms) ?? 0),
      inputTokens: count(e.tokens_in, false),
      outputTokens: count(e.tokens_out, false),
      cost: cost === null ? null : cost.toFixed(5),
      project: typeof e.project_name === "string" && e.project_name !== "" ? e.project_name : "Live aggregate",
      cached: false,
      captureMethod,
      isAssistant: captureMethod === "assistant_cloud",
    };
  });
}

export function demoReplayRows(appMode: string, activity: unknown, nowMs: number): ReplayRow[] {
  return demoCalls(activity).map((c, i): ReplayRow => {
    const provider = c.providerId.trim().toLowerCase() || "unknown";
    const model = c.modelLabel || "unknown";
    const parsed = c.at !== null ? Date.parse(c.at) : Number.NaN;
    const timestamp = c.atMs ?? (Number.isFinite(parsed) ? parsed : nowMs - i * 1000);
    const seed = `${c.providerId}:${c.modelId ?? c.modelName}:${c.atMs ?? c.at ?? i}`;
    const latencyMs =
      c.latencyMs !== null && c.latencyMs > 0 ? c.latencyMs : 180 + (stringHash(seed) % 620) + Math.min(2400, Math.round((c.totalTokens ?? 0) / 8));
    return {
      id: demoCallId(appMode, c, i, model),
      timestamp,
      model,
      provider,
      color: colorOf(provider),
      latencyMs,
      inputTokens: count(c.inputTokens, true),
      outputTokens: count(c.outputTokens, true),
      cost: c.cost === null ? null : c.cost.toFixed(4),
      project: c.projectName ?? "Demo aggregate",
      cached: false,
      captureMethod: "demo_data_engine",
      isAssistant: false,
      isDemo: true,
      sourceLabel: "DEMO API",
    };
  });
}

// The Live answer's rows, or the failure's message.
export async function replayAnswer(response: Response): Promise<{ entries: unknown[] } | { error: string }> {
  let body: unknown = {};
  try {
    body = await response.json();
  } catch {
    body = {};
  }
  const json = asObject(body);
  if (!response.ok) return { error: typeof json.detail === "string" && json.detail !== "" ? json.detail : REPLAY_LOAD_FAILED };
  return { entries: Array.isArray(json.entries) ? json.entries : [] };
}

export const REPLAY_LOAD_FAILED = "Unable to load live replay history.";

export function replaySubtitle(appMode: string, rows: number, loading: boolean, error: string | null): string {
  if (appMode !== "live") return `${rows} demo API calls captured`;
  if (loading) return "Loading live replay history...";
  if (rows > 0) return `${rows} live replay rows captured`;
  if (error) return "Live replay unavailable";
  return "No replayable live history yet";
}

export function replayEmptyState(appMode: string, error: string | null): { title: string; text: string } {
  if (appMode !== "live") return { title: "NO DEMO REPLAY YET", text: "Demo replay is available only inside demo modes and stays isolated from Live." };
  if (error) return { title: "LIVE REPLAY UNAVAILABLE", text: error };
  return {
    title: "AWAITING LIVE HISTORY",
    text: "Replay only uses persisted live replayable request history in LIVE mode. It will stay empty until real live request rows exist.",
  };
}

// Each row's latency bar as a share of the slowest row.
export function latencyPercents(rows: readonly ReplayRow[]): number[] {
  const most = rows.length === 0 ? 1 : Math.max(...rows.map((r) => r.latencyMs)) || 1;
  return rows.map((r) => (r.latencyMs / most) * 100);
}

// Kept: `toLocaleTimeString` builds a new format from the locale data on
// every call, and the timeline formats every row's time on each redraw.
const clockTime = madeOnFirstUse(() => new Intl.DateTimeFormat("en-US", { hour: "2-digit", minute: "2-digit", second: "2-digit" }));

export function rowTime(timestamp: number): string {
  return clockTime().format(new Date(timestamp));
}

export function costText(cost: string | null): string {
  return cost === null ? "—" : `$${cost}`;
}

export function tokensText(tokens: number | null): string {
  return tokens === null ? "—" : groupedNumber(tokens);
}

export function sourceOf(row: ReplayRow): { label: string; color: string } {
  if (row.isDemo) return { label: row.sourceLabel ?? "DEMO API", color: "#C4B5FD" };
  if (row.sourceLabel) return { label: row.sourceLabel, color: "#E2E8F0" };
  if (row.isAssistant) return { label: "VEXA ASSISTANT", color: "#7DD3FC" };
  return { label: "LIVE API", color: "#E2E8F0" };
}

// The selection after a demo reload: the same row while it is still listed, else the first.
export function keptSelection(rows: readonly ReplayRow[], selectedId: string | null): string | null {
  if (selectedId !== null && rows.some((r) => r.id === selectedId)) return selectedId;
  return rows[0]?.id ?? null;
}

export const ENTRANCE_STAGGER_S = 0.03;

// Each row's entrance delay in seconds, given once when the row first shows:
// the rows of a list shown anew come in one after another, a row that joins a
// shown list comes in at once, and a row keeps its delay while it stays. A
// delay that followed the row's position would change for every row below a
// row that left, and a changed animation-delay plays a finished entrance again.
export function entranceDelays(given: ReadonlyMap<string, number>, rows: readonly ReplayRow[]): Map<string, number> {
  const fresh = !rows.some((r) => given.has(r.id));
  const out = new Map<string, number>();
  rows.forEach((r, i) => out.set(r.id, given.get(r.id) ?? (fresh ? i * ENTRANCE_STAGGER_S : 0)));
  return out;
}

export interface PlaybackTimers {
  setInterval(fn: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
}

export const PLAYBACK_STEP_MS = 400;

// "Replay all": selects the first row at once, the next one every 400 ms,
// and stops after the last (a later start begins at the first row again).
export class ReplayPlayback {
  private handle: unknown = null;
  private index = 0;

  constructor(
    private readonly select: (index: number) => void,
    private readonly changed: (playing: boolean) => void,
    private readonly timers: PlaybackTimers = {
      setInterval: (fn, ms) => globalThis.setInterval(fn, ms),
      clearInterval: (h) => globalThis.clearInterval(h as number),
    },
  ) {}

  get playing(): boolean {
    return this.handle !== null;
  }

  start(rowCount: number): void {
    this.stop();
    if (rowCount <= 0) return;
    this.index = 0;
    this.select(0);
    this.handle = this.timers.setInterval(() => {
      this.index += 1;
      if (this.index >= rowCount) {
        this.stop();
        return;
      }
      this.select(this.index);
    }, PLAYBACK_STEP_MS);
    this.changed(true);
  }

  stop(): void {
    if (this.handle === null) return;
    this.timers.clearInterval(this.handle);
    this.handle = null;
    this.index = 0;
    this.changed(false);
  }
}
