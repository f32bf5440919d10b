// The remembered monitored page: a short memory of the last trusted
// tracking snapshot that bridges a transient status gap, so the gauge does
// not flicker to "no page" between two polls. Also the pin-answer override
// and the page data's pressure observation.
import { normalizeProvider } from "./ceilings";
import { trackedPage, trackingStateOf } from "./tracking";
import { deepCopy, firstText, numberOf, objectOf, textOf, type Json } from "./values";

export const REMEMBERED_PAGE_TTL_MS = 45_000;
const MIN_CONFIDENCE = 0.4;

export interface RememberedMonitoredPage {
  identity_key: string;
  mode: string;
  timestamp_ms: number;
  context_gauge: Json;
}

export type ResolvedGaugeSource =
  | "current"
  | "current_untrusted"
  | "unavailable"
  | "current_mode_mismatch"
  | "current_memory_expired"
  | "current_transition"
  | "current_pinned_unavailable"
  | "remembered_stale";

export interface ResolvedContextGauge {
  contextGauge: Json | null;
  source: ResolvedGaugeSource;
  remembered: boolean;
}

// provider|host|kind|value, the kind naming which identity was present.
export function gaugeIdentityKey(gauge: unknown): string {
  const src = objectOf(gauge);
  const page = trackedPage(gauge);
  if (!page) return "";
  const targets: [string, string][] = [
    ["conversation", firstText(page, ["conversation_id", "conversationId"])],
    ["page", firstText(page, ["selected_page_id", "page_id", "id"])],
    ["path", firstText(page, ["url_path_head", "url_path", "path"])],
    ["title", firstText(page, ["title_trunc", "title"])],
  ];
  const target = targets.find(([, value]) => value !== "");
  if (!target) return "";
  const provider = normalizeProvider(textOf(page.provider) || textOf(src?.provider));
  return [provider, firstText(page, ["url_host", "host"]), target[0], target[1]].join("|");
}

function isTrusted(gauge: Json): boolean {
  const page = trackedPage(gauge);
  if (trackingStateOf(gauge) !== "SELECTED") return false;
  if (gauge.stale === true || page?.stale === true) return false;
  if (gaugeIdentityKey(gauge) === "") return false;
  return (numberOf(page?.identity_confidence) ?? 0) >= MIN_CONFIDENCE && (numberOf(page?.signal_confidence) ?? 0) >= MIN_CONFIDENCE;
}

export function captureMonitoredPage(gauge: unknown, nowMs: number = Date.now()): RememberedMonitoredPage | null {
  const src = objectOf(gauge);
  if (!src || !isTrusted(src)) return null;
  return {
    identity_key: gaugeIdentityKey(src),
    mode: textOf(src.mode) || textOf(trackedPage(src)?.mode) || "live",
    timestamp_ms: nowMs,
    context_gauge: deepCopy(src),
  };
}

function rememberedGauge(entry: RememberedMonitoredPage, currentMode: string, ageMs: number): Json {
  const copy = deepCopy(entry.context_gauge);
  const ageSeconds = Math.floor(ageMs / 1000);
  const pageKey = objectOf(copy.page) ? "page" : objectOf(copy.monitored_page) ? "monitored_page" : null;
  const page: Json = pageKey ? (copy[pageKey] as Json) : copy;
  for (const key of Object.keys(page)) if (/score$/i.test(key)) page[key] = null;
  page.stale = true;
  page.remembered = true;
  page.posture = "WATCH";
  page.posture_reason = "using remembered monitored-page identity from a transient status gap";
  page.signal_confidence = Math.min(numberOf(page.signal_confidence) ?? MIN_CONFIDENCE, MIN_CONFIDENCE);
  const candidate: Json = { ...page, stale: true, remembered: true, score: null };
  if (pageKey) copy[pageKey] = page;
  copy.mode = currentMode;
  copy.remembered = true;
  copy.remembered_reason = "latest context gauge poll did not include a usable monitored-page identity";
  copy.remembered_age_seconds = ageSeconds;
  copy.stale_age_seconds = ageSeconds;
  copy.candidates = [candidate];
  return copy;
}

export function resolveContextGauge(
  contextGauge: unknown,
  rememberedEntry: RememberedMonitoredPage | null | undefined,
  currentMode: string,
  nowMs: number = Date.now(),
  ttlMs: number = REMEMBERED_PAGE_TTL_MS,
): ResolvedContextGauge {
  const gauge = objectOf(contextGauge);
  const current = (source: ResolvedGaugeSource): ResolvedContextGauge => ({ contextGauge: gauge, source, remembered: false });
  if (gauge && isTrusted(gauge)) return current("current");
  if (!rememberedEntry) return current(gauge ? "current_untrusted" : "unavailable");
  if (currentMode !== rememberedEntry.mode) return current("current_mode_mismatch");
  const age = nowMs - rememberedEntry.timestamp_ms;
  if (age > ttlMs || age < 0) return current("current_memory_expired");
  const currentKey = gauge ? gaugeIdentityKey(gauge) : "";
  if (currentKey !== "" && currentKey !== rememberedEntry.identity_key) return current("current_transition");
  if (gauge && trackingStateOf(gauge) === "PINNED_UNAVAILABLE") return current("current_pinned_unavailable");
  return { contextGauge: rememberedGauge(rememberedEntry, currentMode, age), source: "remembered_stale", remembered: true };
}

export interface PinnedSnapshotOverride {
  snapshot: unknown;
  atMs: number;
  expiresAtMs: number;
}

// A pin answer's gauge stands until it expires or a live poll issued after
// it has arrived.
export function isPinnedSnapshotCurrent(override: PinnedSnapshotOverride | null | undefined, liveFetch: unknown, nowMs: number = Date.now()): boolean {
  if (!override || override.snapshot === null || override.snapshot === undefined) return false;
  if (!(nowMs <= override.expiresAtMs)) return false;
  const fetchRecord = objectOf(liveFetch);
  const url = textOf(objectOf(fetchRecord?.request)?.url) || textOf(fetchRecord?.url);
  if (url === "") return true;
  let stamp: number | null = null;
  try {
    stamp = numberOf(new URL(url, "http://127.0.0.1").searchParams.get("_vexa_ctx_ts"));
  } catch {
    stamp = null;
  }
  return !(stamp !== null && stamp > override.atMs);
}

// The page data's pressure observation; the active chat model stands in for
// a missing provider or model.
export function pressureFromStatus(pageData: unknown): Json | null {
  const data = objectOf(pageData);
  const pressure = objectOf(data?.frontierContextPressure);
  const active = objectOf(data?.frontierActiveModel);
  const activeModel = active && textOf(active.status) === "active" ? active : null;
  if (!pressure) {
    return activeModel ? { provider: activeModel.provider ?? null, model: activeModel.model ?? null } : null;
  }
  if (!activeModel) return pressure;
  return {
    ...pressure,
    provider: textOf(pressure.provider) ? pressure.provider : (activeModel.provider ?? null),
    model: textOf(pressure.model) ? pressure.model : (activeModel.model ?? null),
  };
}
