// Texts shown next to an assistant answer: which model served it, which mode
// it speaks for, and the stage view of the two-step lane.
import { providerLabel } from "./cloud-options";
import { RUNTIME_KINDS, type Lane } from "./lanes";
import { obj, text, type Json } from "./json";

export function servedModelNote(answer: unknown): string {
  const a = obj(answer);
  const served = text(a.served_model).trim();
  const chooser = text(a.provider).toUpperCase() || "ROUTER";
  if (served !== "") {
    if (a.router_selected === true) return `ANSWERED BY ${served} · CHOSEN BY ${chooser}`;
    if (served === text(a.model).trim()) return "";
    return `ANSWERED BY ${served}`;
  }
  if (a.served_model_status !== "unreported") return "";
  return a.router_selected === true ? `MODEL CHOSEN BY ${chooser} · NOT REPORTED` : "SERVED MODEL NOT REPORTED";
}

export function provenanceLabel(answer: unknown): string {
  const mode = obj(answer).mode;
  return mode === "live" ? "LIVE" : mode === "showcase" ? "DEMO SHOWCASE" : mode === "sandbox" ? "DEMO SANDBOX" : "PROVENANCE UNKNOWN";
}

// Backend lane values are shown with underscores turned into blanks.
export const withBlanks = (v: unknown): string => text(v).replace(/_/g, " ");

export type StageStatus = "pending" | "running" | "complete" | "failed" | "skipped" | "fallback" | "cancelled";
export type StageKey = "local_draft" | "cloud_refine" | "final_answer";
export type StageStates = Record<StageKey, StageStatus>;
export type PendingStage = "local_draft" | "cloud_refine" | "";

export const stages = (local_draft: StageStatus, cloud_refine: StageStatus, final_answer: StageStatus): StageStates =>
  normalizeStages({ local_draft, cloud_refine, final_answer });

export function normalizeStages(s: StageStates): StageStates {
  const out = { ...s };
  if (out.local_draft === "failed" || out.local_draft === "cancelled") {
    out.cloud_refine = "skipped";
    out.final_answer = out.local_draft;
  }
  if (out.cloud_refine === "failed" && out.final_answer === "pending") out.final_answer = "fallback";
  return out;
}

const isCancelled = (a: Json) => a.cancelled === true || a.final_lane === "cancelled";
const partialWithError = (a: Json) => a.partial === true && text(a.refine_error) !== "";

const KEY_MISSING_HINTS = ["add cloud provider access", "no vault-backed api key", "provider key missing", "key missing"];

export function titleWords(v: unknown, fallback: string): string {
  const words = text(v).replace(/[_-]/g, " ").split(/\s+/).filter(Boolean);
  return words.length ? words.map((w) => w[0].toUpperCase() + w.slice(1)).join(" ") : fallback;
}

// A stage's runtime or provider by the name the rest of the page shows for it
// ("OpenAI-compatible", "OpenAI"), not its key in title case ("Openai").
function runtimeName(runtimeType: unknown): string {
  const kind = RUNTIME_KINDS.find((k) => k.value === text(runtimeType));
  return kind ? kind.label : titleWords(runtimeType, "local");
}

function providerName(provider: unknown): string {
  return text(provider) ? providerLabel(text(provider)) : "cloud";
}

function servedSuffix(step: Json, model: string): string {
  const served = text(step.served_model).trim();
  if (served !== "" && served !== model) return ` · served ${served}`;
  if (served === "" && step.served_model_status === "unreported") return " · served model not reported";
  return "";
}

export interface HybridStage {
  key: StageKey;
  label: string;
  status: StageStatus;
  detail: string;
  body: string;
}

export interface HybridViewModel {
  hybrid: boolean;
  buttonLabel: string;
  statusLabel: string;
  stages: HybridStage[];
}

export function hybridViewModel(lane: Lane, pending: boolean, answer: unknown, pendingStage: PendingStage, stored: StageStates | null): HybridViewModel {
  if (lane !== "draft_then_refine")
    return { hybrid: false, buttonLabel: pending ? "QUERYING..." : "SEND", statusLabel: pending ? "QUERYING..." : "", stages: [] };
  const a = obj(answer);
  const running = pendingStage === "cloud_refine" ? "Refining with cloud..." : "Drafting locally...";
  let statusLabel: string;
  if (pending) statusLabel = running;
  else if (isCancelled(a)) statusLabel = "Run cancelled.";
  else if (partialWithError(a))
    statusLabel = KEY_MISSING_HINTS.some((h) => text(a.refine_error).toLowerCase().includes(h))
      ? "Local draft is ready. Add cloud provider access to refine this answer."
      : "Cloud refine failed. Your local draft is still available.";
  else if (a.final_lane === "cloud_refine") statusLabel = "Final answer refined with cloud";
  else statusLabel = "Local draft, then cloud refine";

  const draft = obj(a.draft_step);
  const refine = obj(a.refine_step);
  const cancelled = isCancelled(a);
  const refined = a.final_lane === "cloud_refine";
  const fallback = partialWithError(a);
  const derived: StageStates = {
    local_draft: cancelled
      ? "cancelled"
      : draft.ok === true || refined || fallback
        ? "complete"
        : pending && pendingStage !== "cloud_refine"
          ? "running"
          : "pending",
    cloud_refine:
      cancelled || refine.skipped === true
        ? "skipped"
        : refine.ok === true || refined
          ? "complete"
          : fallback
            ? "failed"
            : pending && pendingStage === "cloud_refine"
              ? "running"
              : "pending",
    final_answer: cancelled ? "cancelled" : refined ? "complete" : fallback ? "fallback" : "pending",
  };
  const status = (k: StageKey): StageStatus => stored?.[k] ?? derived[k];

  const draftModel = text(draft.model);
  const refineModel = text(refine.runtime_model) || text(refine.model);
  const sections = obj(draft.answer_sections);
  return {
    hybrid: true,
    buttonLabel: pending ? running : "Draft locally, then refine with cloud",
    statusLabel,
    stages: [
      {
        key: "local_draft",
        label: "Local draft",
        status: status("local_draft"),
        detail: draftModel ? `${runtimeName(draft.runtime_type)} / ${draftModel}${servedSuffix(draft, draftModel)}` : "Selected local model",
        // The summary the service split out, not the raw text with its
        // "Summary:" headings; the raw text when it had no sections.
        body: text(sections.summary) || text(draft.answer),
      },
      {
        key: "cloud_refine",
        label: "Cloud refine",
        status: status("cloud_refine"),
        detail: refineModel ? `${providerName(refine.provider)} / ${refineModel}${servedSuffix(refine, refineModel)}` : "Selected cloud provider",
        body: text(refine.error) || text(a.refine_error),
      },
      {
        key: "final_answer",
        label: "Final answer",
        status: status("final_answer"),
        detail: fallback ? "Local draft fallback" : "Refined answer",
        body: text(a.answer),
      },
    ],
  };
}
