// The Ghost's own form of the selected monitored page (display text and
// tone), its palette, and the tracking sentence every context line's
// tooltip starts with.
import { buildTrackingReadout, type TrackingReadout } from "../presentation/tracking-readout";
import type { SemanticTone } from "../presentation/visual";

export const GHOST_PALETTE = {
  label: "#64748B",
  value: "#CBD5E1",
  dim: "#94A3B8",
  accent: "#93C5FD",
  warning: "#FCD34D",
  critical: "#F87171",
  ok: "#6EE7B7",
} as const;

export function visualToneColor(tone: SemanticTone | string): string {
  if (tone === "critical") return GHOST_PALETTE.critical;
  if (tone === "warning") return GHOST_PALETTE.warning;
  if (tone === "ok") return GHOST_PALETTE.value;
  return GHOST_PALETTE.dim;
}

export interface GhostTrackingReadout extends TrackingReadout {
  pin: unknown;
  display: string;
  tone: string;
}

export function ghostTrackingReadout(pageData: unknown, evidenceState = ""): GhostTrackingReadout {
  const t = buildTrackingReadout(pageData, evidenceState);
  const prefix = t.prefix && t.prefix !== "UNAVAILABLE" ? `${t.prefix} ` : "";
  const display = `${prefix}${t.provider} · ${t.posture} (${t.confidence})`;
  let tone: string = GHOST_PALETTE.dim;
  if (t.state === "UNAVAILABLE" || t.state === "PINNED_UNAVAILABLE" || t.state === "PINNED_STALE") tone = GHOST_PALETTE.dim;
  else if (t.state === "AMBIGUOUS" || t.stale || t.posture === "WATCH" || t.posture === "DANGER") tone = GHOST_PALETTE.warning;
  else if (t.posture === "HEALTHY") tone = GHOST_PALETTE.ok;
  return { ...t, pin: t.page?.pin_target ?? null, display, tone };
}

export function trackingSentence(t: GhostTrackingReadout): string {
  if (t.state === "UNAVAILABLE") return "Neutral: no reliable monitored-page snapshot is available.";
  if (t.state === "PINNED_UNAVAILABLE") return "Neutral: pinned monitored page is unavailable; Ghost will not silently switch pages.";
  if (t.state === "PINNED_STALE") return "Neutral: pinned monitored page is stale, so freshness is unreliable.";
  if (t.posture === "DANGER") return "Amber: monitored-page tracking is degraded; this is not handoff urgency by itself.";
  if (t.state === "AMBIGUOUS") return "Amber: multiple monitored pages are close, so selection is degraded.";
  if (t.stale) return "Amber: selected page data is stale, so freshness needs attention.";
  if (t.posture === "WATCH") return "Amber: monitored-page tracking is partial or degraded.";
  if (t.posture === "HEALTHY") return "Green: monitored page is selected and tracking is healthy.";
  return "Neutral: monitored-page tracking state is unknown.";
}
