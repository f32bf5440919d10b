// The query record both assistant surfaces post, the request itself, and the
// answer records the two-step lane builds from a local draft.
import { answerBody, type ApiAnswer, reached } from "../../runtime/api/client";
import type { Lane, RuntimeType } from "./lanes";
import { isObject, obj, type Json } from "./json";

export type AssistantAnswer = Json;

export interface QueryInputs {
  lane: Lane;
  intent: string;
  mode: string;
  provider: string;
  model: string;
  googleAuthMode?: string;
  runtimeType: RuntimeType;
  localBaseUrl: string;
  localModel: string;
  localApiKey: string;
  selectedProject: string;
  limitSnapshot: Json | null;
  evidenceSnapshot: Json | null;
  prompt: string;
  currentView: string;
  pageContext?: Json;
  // A demo mode's shown figures (demoSnapshot); omitted in live.
  demoSnapshot?: Json | null;
}

export function queryRequest(q: QueryInputs): Json {
  const body: Json = {
    routing_policy: q.lane,
    runtime_class: q.lane === "local_only" ? "local" : "cloud",
    intent: q.intent || "custom",
    mode: q.mode,
    provider: q.provider,
    model: q.model,
  };
  if (q.googleAuthMode !== undefined) body.google_auth_mode = q.googleAuthMode;
  body.runtime_type = q.runtimeType;
  body.local_base_url = q.localBaseUrl;
  body.local_model = q.localModel;
  if (q.localApiKey !== "") body.local_api_key = q.localApiKey;
  if (q.selectedProject.trim() !== "") body.selected_project = q.selectedProject.trim();
  if (q.limitSnapshot) body.selected_project_limit_snapshot = q.limitSnapshot;
  if (q.evidenceSnapshot) body.selected_project_evidence_snapshot = q.evidenceSnapshot;
  body.prompt = q.prompt.trim();
  body.current_view = q.currentView;
  if (q.pageContext) body.page_context = q.pageContext;
  if (q.demoSnapshot) body.demo_snapshot = q.demoSnapshot;
  return body;
}

// A failed request: `detail` is what the service said (text or an object with
// message/detail/error and runtime_diagnostics), or the network's failure.
export class AssistantRequestError extends Error {
  readonly detail: unknown;
  readonly aborted: boolean;
  constructor(detail: unknown, aborted = false) {
    super(typeof detail === "string" ? detail : "Assistant request failed");
    this.detail = detail;
    this.aborted = aborted;
  }
}

export function failureDetail(body: Json, fallback: string): unknown {
  for (const key of ["detail", "error"]) {
    const v = body[key];
    if ((typeof v === "string" && v !== "") || isObject(v)) return v;
  }
  return fallback;
}

// A route's answer as the assistant reads it: the JSON record of a 2xx (an
// unreadable body is {}), else an AssistantRequestError with what the service
// said or the transport's failure, aborted when the caller's signal ended it.
export async function assistantReply(pending: Promise<ApiAnswer<unknown>>, fallback = "Assistant request failed", signal?: AbortSignal): Promise<Json> {
  const answer = await pending;
  if (answer.ok) return obj(answer.value);
  if (answer.status === 0) throw new AssistantRequestError(answer.error ?? "", signal?.aborted === true);
  throw new AssistantRequestError(failureDetail(obj(answer.body), fallback));
}

// A read that keeps a refusal's body too (an unreadable body is {}); nothing
// coming back rejects with the transport's failure.
export async function assistantRecord(pending: Promise<ApiAnswer<unknown>>): Promise<{ ok: boolean; body: Json }> {
  const answer = reached(await pending);
  return { ok: answer.ok, body: obj(answerBody(answer)) };
}

const orNull = (v: unknown) => (v === undefined ? null : v);
const firstHopLatency = (draft: Json): unknown => {
  const path = Array.isArray(draft.lane_path) ? draft.lane_path : [];
  return isObject(path[0]) ? orNull(path[0].latency_ms) : null;
};

export interface DraftSelection {
  runtimeType: string;
  localModel: string;
  localBaseUrl: string;
  provider: string;
  model: string;
}

// Which local runtime wrote the draft: the draft's own word, else the selection.
function draftRuntime(draft: Json, sel: DraftSelection): Json {
  return {
    runtime_type: draft.runtime_type || sel.runtimeType,
    model: draft.model || sel.localModel,
    served_model: orNull(draft.served_model),
    served_model_status: orNull(draft.served_model_status),
    base_url: draft.local_base_url || sel.localBaseUrl,
    latency_ms: firstHopLatency(draft),
  };
}

// The draft shown at once while the cloud refines it.
export function draftAnswerRecord(draft: Json, sel: DraftSelection): AssistantAnswer {
  return {
    ...draft,
    routing_policy: "draft_then_refine",
    routing_policy_label: "Local Draft -> Cloud Refine",
    final_lane: "local_draft_ready",
    answer_source: "local_draft",
    draft_step: {
      runtime_class: "local",
      ...draftRuntime(draft, sel),
      answer_sections: orNull(draft.answer_sections),
      answer: orNull(draft.answer),
      raw_answer: orNull(draft.raw_answer),
      packet_inspector: orNull(draft.packet_inspector),
      local_model_diagnostics: orNull(draft.local_model_diagnostics),
      ok: true,
    },
    refine_step: { runtime_class: "cloud", provider: sel.provider, model: sel.model, ok: false, skipped: true },
  };
}

// What the refine request carries of the draft.
export function localDraftPacket(draft: Json, sel: DraftSelection): Json {
  return {
    answer: orNull(draft.answer),
    answer_sections: orNull(draft.answer_sections),
    raw_answer: orNull(draft.raw_answer),
    usage: orNull(draft.usage),
    ...draftRuntime(draft, sel),
    packet_inspector: orNull(draft.packet_inspector),
  };
}

export const DRAFT_EMPTY_TEXT = "Local draft failed or returned an empty response. Cloud refine was not started.";

export const hasAnswerText = (a: unknown): boolean => isObject(a) && typeof a.answer === "string" && a.answer.trim() !== "";

// The draft kept visible after the refine failed.
export function refineFallbackRecord(draftAnswer: AssistantAnswer, message: string, sel: DraftSelection): AssistantAnswer {
  const previous = isObject(draftAnswer.refine_step) ? draftAnswer.refine_step : {};
  return {
    ...draftAnswer,
    answer: draftAnswer.answer || "Local draft is still available.",
    partial: true,
    refine_error: message || "Cloud refine failed. Your local draft is still available.",
    final_lane: "local_draft_only",
    answer_source: "local_draft_fallback",
    refine_step: {
      ...previous,
      runtime_class: "cloud",
      provider: sel.provider,
      model: sel.model,
      ok: false,
      skipped: false,
      error: message || "Cloud refine failed.",
    },
  };
}

export interface CancelInputs extends DraftSelection {
  lane: Lane;
  laneLabel: string;
  intent: string;
  prompt: string;
  mode: string;
}

export function cancelledAnswerRecord(c: CancelInputs): AssistantAnswer {
  return {
    answer: "Run cancelled.",
    answer_sections: {
      summary: "Run cancelled.",
      what_im_seeing: "",
      why_it_matters: "",
      recommended_next_step: "",
      truth_notes: "The active assistant run was cancelled before it could update the visible result.",
    },
    cancelled: true,
    final_lane: "cancelled",
    routing_policy: c.lane,
    routing_policy_label: c.laneLabel,
    intent: c.intent,
    prompt: c.prompt,
    mode: c.mode,
    draft_step: { role: "local_draft", ok: false, runtime_class: "local", runtime_type: c.runtimeType, model: c.localModel, error: "Cancelled by operator." },
    refine_step: {
      role: "cloud_refine",
      ok: false,
      skipped: true,
      runtime_class: "cloud",
      provider: c.provider,
      model: c.model,
      error: "Skipped because the active run was cancelled.",
    },
  };
}
