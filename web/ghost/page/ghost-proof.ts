// The context proof snapshot the Ghost copies and summarises in its menu:
// the status as read, what the readout derived from it, the request it came
// from and the attached source evidence.
import { type JsonObject as Json, objectOrNull } from "../../runtime/json";
import { buildContextProofSnapshot, trackingDisplay, type GhostView } from "../../modules/ghost-surface-state/index";
import type { SourceEvidenceHook } from "./useSourceEvidence";

// The pressure as the status reports it (snake case), for proofs.
function proofPressure(p: Json | null): Json | null {
  if (!p) return null;
  return {
    ...p,
    observed_fill_ratio: p.observed_fill_ratio ?? p.observedFillRatio ?? null,
    conversation_id: p.conversation_id ?? p.conversationId ?? null,
    turn_count: p.turn_count ?? p.turnCount ?? null,
    updated_at: p.updated_at ?? p.updatedAt ?? null,
    context_limit: p.context_limit ?? p.contextLimit ?? null,
    estimated_tokens: p.estimated_tokens ?? p.estimatedTokens ?? null,
    cumulative_estimated_tokens: p.cumulative_estimated_tokens ?? p.cumulativeEstimatedTokens ?? null,
  };
}

export function ghostProofSnapshot(data: Json, view: GhostView, appMode: string, evidence: SourceEvidenceHook) {
  const tracking = view.tracking;
  return buildContextProofSnapshot({
    status: { context_gauge: data.contextGauge, frontier: { context_pressure: proofPressure(objectOrNull(data.frontierContextPressure)) } },
    derived: {
      operational: view.operational,
      visuals: view.visual,
      contextReadout: { ...tracking, display: trackingDisplay(tracking) },
    },
    request: (objectOrNull(objectOrNull(data.contextGaugeFetch)?.request) as never) ?? {
      mode: appMode,
      endpoint: "/background/status",
      query: { mode: appMode, _vexa_ctx_ts: "present" },
      headers: { "X-Vexa-Mode": appMode, "Cache-Control": "no-cache", Pragma: "no-cache" },
      cache: "no-store",
    },
    sourceEvidence: evidence.attached,
    sourceEvidenceDiagnostics: evidence.diagnostics,
  });
}
