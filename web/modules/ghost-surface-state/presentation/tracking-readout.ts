// The selected monitored page as the readouts show it: state, posture,
// provider name, confidence word, the short prefix and the flags.
import { trackingPostureOf, trackingStateOf, type TrackingPosture, type TrackingState } from "../context-pressure/tracking";
import { numberOf, objectOf, textOf, type Json } from "../context-pressure/values";
import { providerDisplayName } from "./formats";

export type ConfidenceWord = "FULL" | "PARTIAL" | "UNKNOWN";

export interface TrackingReadout {
  gauge: Json | null;
  page: Json | null;
  state: TrackingState;
  posture: TrackingPosture;
  provider: string;
  confidence: ConfidenceWord;
  prefix: string;
  stale: boolean;
  remembered: boolean;
  pinned: boolean;
  mode: string;
  reason: string;
  runtime: unknown;
}

export function confidenceWord(page: Json | null): ConfidenceWord {
  const lower = Math.min(numberOf(page?.identity_confidence) ?? 0, numberOf(page?.signal_confidence) ?? 0);
  return lower >= 0.75 ? "FULL" : lower >= 0.4 ? "PARTIAL" : "UNKNOWN";
}

function appModeOf(data: Json): string {
  return textOf(data.appMode).toLowerCase() || "live";
}

// Whether the page or the candidate standing for it is stale.
function pageIsStale(gauge: Json, page: Json): boolean {
  if (page.stale === true) return true;
  const id = textOf(page.selected_page_id) || textOf(page.page_id);
  const candidates = Array.isArray(gauge.candidates) ? gauge.candidates : [];
  return id !== "" && candidates.some((c) => textOf(objectOf(c)?.page_id) === id && objectOf(c)?.stale === true);
}

export function buildTrackingReadout(pageData: unknown, evidenceState = ""): TrackingReadout {
  const data = objectOf(pageData) ?? {};
  const gauge = objectOf(data.contextGauge);
  const page = objectOf(gauge?.monitored_page);
  if (!gauge || !page) {
    return {
      gauge,
      page,
      state: "UNAVAILABLE",
      posture: "UNKNOWN",
      provider: "UNAVAILABLE",
      confidence: "UNKNOWN",
      prefix: "UNAVAILABLE",
      stale: false,
      remembered: false,
      pinned: false,
      mode: appModeOf(data),
      reason: textOf(data.contextGaugeSyncError) || "context gauge snapshot unavailable",
      runtime: data.frontierRuntimeDiagnostics ?? objectOf(data.frontierContextPressure)?.runtime_diagnostics ?? null,
    };
  }
  const state = trackingStateOf(gauge);
  const posture = trackingPostureOf(gauge);
  const stale = pageIsStale(gauge, page);
  const remembered = page.remembered === true || gauge.remembered === true || state === "PERSISTED" || evidenceState === "remembered";
  const pinned = page.pinned === true;
  const provider = state === "UNAVAILABLE" ? "UNAVAILABLE" : (providerDisplayName(page.provider) ?? "UNKNOWN");
  const prefix =
    state === "UNAVAILABLE"
      ? "UNAVAILABLE"
      : state === "PINNED_UNAVAILABLE"
        ? "PIN MISSING"
        : state === "PINNED_STALE"
          ? "PIN STALE"
          : remembered
            ? "REMEMBERED"
            : pinned
              ? "PINNED"
              : state === "AMBIGUOUS"
                ? "AMBIG"
                : stale
                  ? "STALE"
                  : "";
  return {
    gauge,
    page,
    state,
    posture,
    provider,
    confidence: confidenceWord(page),
    prefix,
    stale,
    remembered,
    pinned,
    mode: textOf(gauge.mode).toLowerCase() || textOf(page.mode).toLowerCase() || appModeOf(data),
    reason: textOf(page.posture_reason) || "no context gauge reason available",
    runtime: data.frontierRuntimeDiagnostics ?? objectOf(data.frontierContextPressure)?.runtime_diagnostics ?? null,
  };
}
