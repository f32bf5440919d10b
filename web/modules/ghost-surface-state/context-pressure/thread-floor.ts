// The per-thread lower bound: once a conversation has read as this full,
// a later, lower reading (a scrolled or trimmed page) does not make it look
// emptier. Kept per app mode so demo readings never raise the live floor.
import { branchEpochOf } from "./size-evidence";
import { normalizeContextPressure } from "./signal";
import { observationConversationId, pageConversationId, threadKeyOfTracking, trackedPage } from "./tracking";
import { clampedOrNull, numberOf, objectOf, positiveOrNull, textOf } from "./values";

export const CONTEXT_FLOOR_STORAGE_KEY = "vexa_ghost_context_floor_v1";
export const FLOOR_MAX_AGE_MS = 336 * 3_600_000;
export const FLOOR_MAX_ENTRIES = 60;
const FLOOR_RESAMPLE_MS = 60_000;
const FLOOR_RAISE_MARGIN = 0.005;

export type FloorMode = "live" | "showcase" | "sandbox";

export interface ThreadContextFloor {
  floor_ratio: number | null;
  floor_tokens: number | null;
  floor_ceiling_tokens: number | null;
  floor_source: string;
  floor_observed_at_ms: number;
  first_observed_at_ms: number;
  last_observed_at_ms: number;
  last_fresh_ratio: number | null;
  sample_count: number;
  provider: string;
  model: string;
  branch_epoch: number;
  identity_key?: string;
}

export interface ContextFloorStore {
  version: 1;
  modes: Record<FloorMode, Record<string, ThreadContextFloor>>;
}

export interface ThreadFloorCandidate {
  identity_key: string;
  ratio: number | null;
  tokens: number | null;
  branch_epoch: number;
  ceiling_tokens: number | null;
  source: "accepted_observed_fill_ratio" | "accepted_history_size_estimate";
  observed_at_ms: number;
  provider: string;
  model: string;
}

export function floorMode(mode: unknown): FloorMode {
  return mode === "showcase" || mode === "sandbox" ? mode : "live";
}

function emptyStore(): ContextFloorStore {
  return { version: 1, modes: { live: {}, showcase: {}, sandbox: {} } };
}

function normalizeEntry(value: unknown): ThreadContextFloor | null {
  const src = objectOf(value);
  const last = numberOf(src?.last_observed_at_ms);
  if (!src || last === null) return null;
  const ratio = clampedOrNull(numberOf(src.floor_ratio), 0, Infinity);
  const tokens = positiveOrNull(numberOf(src.floor_tokens));
  if (ratio === null && tokens === null) return null;
  const count = numberOf(src.sample_count);
  return {
    floor_ratio: ratio,
    floor_tokens: tokens,
    floor_ceiling_tokens: positiveOrNull(numberOf(src.floor_ceiling_tokens)),
    floor_source: textOf(src.floor_source) || "accepted_history",
    floor_observed_at_ms: numberOf(src.floor_observed_at_ms) ?? last,
    first_observed_at_ms: numberOf(src.first_observed_at_ms) ?? last,
    last_observed_at_ms: last,
    last_fresh_ratio: clampedOrNull(numberOf(src.last_fresh_ratio), 0, Infinity),
    sample_count: count === null ? 0 : Math.max(0, Math.floor(count)),
    provider: textOf(src.provider),
    model: textOf(src.model),
    branch_epoch: clampedOrNull(numberOf(src.branch_epoch), 0, Infinity) ?? 0,
  };
}

// Unusable input becomes the empty store; entries past 14 days go, and at
// most 60 per mode stay, newest first.
export function normalizeThreadFloorStore(value: unknown, nowMs: number = Date.now()): ContextFloorStore {
  const store = emptyStore();
  const modes = objectOf(objectOf(value)?.modes);
  if (!modes) return store;
  for (const mode of ["live", "showcase", "sandbox"] as const) {
    const entries = objectOf(modes[mode]);
    if (!entries) continue;
    const kept = Object.entries(entries)
      .map(([key, raw]) => [key, normalizeEntry(raw)] as const)
      .filter((pair): pair is readonly [string, ThreadContextFloor] => pair[1] !== null && nowMs - pair[1].last_observed_at_ms <= FLOOR_MAX_AGE_MS)
      .sort((a, b) => b[1].last_observed_at_ms - a[1].last_observed_at_ms)
      .slice(0, FLOOR_MAX_ENTRIES);
    store.modes[mode] = Object.fromEntries(kept);
  }
  return store;
}

// A reading becomes a floor candidate only when it is fresh, live-measured
// evidence of this very thread: no fixtures, overrides, remembered or
// exported evidence, and size estimates only when they count the history.
export function proposeThreadFloor(pressure: unknown, tracking: unknown, nowMs: number = Date.now()): ThreadFloorCandidate | null {
  const key = threadKeyOfTracking(tracking);
  const obs = objectOf(pressure);
  if (!key || !obs || obs.dev_override === true || obs.context_lab_fixture === true || obs.stale === true) return null;
  const conversation = observationConversationId(obs).toLowerCase();
  if (conversation === "" || conversation !== pageConversationId(trackedPage(tracking)).toLowerCase()) return null;
  const signal = normalizeContextPressure(obs);
  const choice = signal.chosenEvidence;
  if (!signal.trustworthy || !choice || choice.source.includes("remembered")) return null;
  if (signal.evidenceState === "remembered" || signal.evidenceState === "export_backed") return null;
  const size = signal.sizeEvidence;
  if (choice.ratioSource !== "observed_fill_ratio" && size && !size.accepted_history_aware) return null;
  const tokens = size && size.estimatedObservedTokens > 0 ? size.estimatedObservedTokens : null;
  if (choice.ratio === null && tokens === null) return null;
  return {
    identity_key: key,
    ratio: choice.ratio,
    tokens,
    branch_epoch: branchEpochOf(obs),
    ceiling_tokens: signal.contextCeilingTokens,
    source: choice.ratioSource === "observed_fill_ratio" ? "accepted_observed_fill_ratio" : "accepted_history_size_estimate",
    observed_at_ms: nowMs,
    provider: signal.provider,
    model: signal.model,
  };
}

function freshEntry(candidate: ThreadFloorCandidate): ThreadContextFloor {
  const at = candidate.observed_at_ms;
  return {
    floor_ratio: candidate.ratio,
    floor_tokens: candidate.tokens,
    floor_ceiling_tokens: candidate.ceiling_tokens,
    floor_source: candidate.source,
    floor_observed_at_ms: at,
    first_observed_at_ms: at,
    last_observed_at_ms: at,
    last_fresh_ratio: candidate.ratio,
    sample_count: 1,
    provider: candidate.provider,
    model: candidate.model,
    branch_epoch: candidate.branch_epoch,
  };
}

// Returns the very store given when nothing changed, so the caller can skip
// the write.
export function updateThreadFloorStore(
  storeInput: unknown,
  candidate: ThreadFloorCandidate | null,
  mode: unknown,
  nowMs: number = Date.now(),
): ContextFloorStore {
  const store = normalizeThreadFloorStore(storeInput, nowMs);
  const unchanged = objectOf(storeInput)?.version === 1 ? (storeInput as ContextFloorStore) : store;
  if (!candidate) return unchanged;
  const m = floorMode(mode);
  const entry = store.modes[m][candidate.identity_key];
  let next: ThreadContextFloor;
  if (!entry || candidate.branch_epoch > entry.branch_epoch) {
    next = freshEntry(candidate);
  } else if (candidate.branch_epoch < entry.branch_epoch) {
    return unchanged;
  } else {
    const ratioRaised = candidate.ratio !== null && (entry.floor_ratio === null || candidate.ratio > entry.floor_ratio + FLOOR_RAISE_MARGIN);
    const tokensRaised = candidate.tokens !== null && (entry.floor_tokens === null || candidate.tokens > entry.floor_tokens);
    if (!ratioRaised && !tokensRaised && nowMs - entry.last_observed_at_ms < FLOOR_RESAMPLE_MS) return unchanged;
    next = {
      ...entry,
      floor_ratio: ratioRaised ? candidate.ratio : entry.floor_ratio,
      floor_tokens: tokensRaised ? candidate.tokens : entry.floor_tokens,
      floor_source: ratioRaised ? candidate.source : entry.floor_source,
      floor_ceiling_tokens: ratioRaised ? candidate.ceiling_tokens : entry.floor_ceiling_tokens,
      floor_observed_at_ms: ratioRaised || tokensRaised ? candidate.observed_at_ms : entry.floor_observed_at_ms,
      last_observed_at_ms: candidate.observed_at_ms,
      last_fresh_ratio: candidate.ratio,
      sample_count: entry.sample_count + 1,
      provider: candidate.provider,
      model: candidate.model,
    };
  }
  const modes = { ...store.modes, [m]: { ...store.modes[m], [candidate.identity_key]: next } };
  return normalizeThreadFloorStore({ version: 1, modes }, nowMs);
}

export function lookupThreadFloor(storeInput: unknown, tracking: unknown, mode: unknown, nowMs: number = Date.now()): ThreadContextFloor | null {
  const key = threadKeyOfTracking(tracking);
  if (!key) return null;
  const entry = normalizeThreadFloorStore(storeInput, nowMs).modes[floorMode(mode)][key];
  return entry ? { ...entry, identity_key: key } : null;
}
