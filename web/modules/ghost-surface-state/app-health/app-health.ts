// The five App Health rows the Ghost shows after a doctor snapshot. Pure.
import type { DoctorSnapshot } from "../../vexa-doctor-snapshot/index";

export type HealthTone = "ok" | "warning" | "critical" | "muted";

export interface AppHealthRow {
  id: "healthLevel" | "healthBackend" | "healthMode" | "healthPage" | "healthModel";
  label: string;
  display: string;
  tone: HealthTone;
  title: string;
}

type SnapshotView = Pick<DoctorSnapshot, "result" | "statusReachable" | "runtime" | "statusError" | "mode" | "page" | "model">;

export function appHealthRows(s: SnapshotView): AppHealthRow[] {
  const level = s.result?.level ?? "UNKNOWN";
  const reasons = s.result?.reasons ?? [];
  const n = reasons.length;
  const levelTone: HealthTone = level === "PASS" ? "ok" : level === "FAIL" ? "critical" : level === "WATCH" ? "warning" : "muted";
  const levelTitle = [
    reasons.length > 0 ? `Reasons: ${reasons.join("; ")}.` : "No health reasons reported.",
    `Next action: ${s.result?.nextAction ?? ""}.`,
  ].join(" ");

  const backendTitle = [
    s.statusReachable ? "Backend status endpoint responded." : "Backend status endpoint is unreachable; values below reflect the last attempt, not live truth.",
    s.runtime?.apiBase ? `API base: ${s.runtime.apiBase}.` : "",
    s.statusError ? `Status error: ${s.statusError}.` : "",
  ]
    .filter((t) => t !== "")
    .join(" ");

  const requested = s.mode?.requested ?? "unknown";
  const effective = s.mode?.effective ?? "unavailable";
  const modesAgree = !s.mode?.mixed && requested === effective;

  const state = (s.page?.state ?? "").toUpperCase();
  const hasPage = state !== "" && state !== "UNAVAILABLE";
  const freshness = !hasPage ? "UNKNOWN" : s.page.stale ? "STALE" : s.page.current ? "FRESH" : "UNKNOWN";
  const pageTone: HealthTone = !hasPage ? "muted" : s.page.stale ? "warning" : state === "SELECTED" ? "ok" : "warning";

  const label = s.model?.label ?? "";
  return [
    { id: "healthLevel", label: "HEALTH", display: n > 0 ? `${level} · ${n} ${n === 1 ? "REASON" : "REASONS"}` : level, tone: levelTone, title: levelTitle },
    {
      id: "healthBackend",
      label: "BACKEND",
      display: s.statusReachable ? "REACHABLE" : "UNREACHABLE",
      tone: s.statusReachable ? "ok" : "critical",
      title: backendTitle,
    },
    {
      id: "healthMode",
      label: "MODE",
      display: modesAgree ? requested : `${requested}/${effective}`,
      tone: modesAgree ? "ok" : "warning",
      title: modesAgree
        ? `Requested and effective mode agree: ${requested}.`
        : `Requested mode ${requested} does not match effective backend mode ${effective}.`,
    },
    {
      id: "healthPage",
      label: "PAGE",
      display: hasPage ? `${state} · ${freshness}` : "UNAVAILABLE",
      tone: pageTone,
      title: hasPage ? `Monitored page state ${state}; heartbeat ${freshness.toLowerCase()}.` : "No monitored page snapshot is available.",
    },
    {
      id: "healthModel",
      label: "MODEL",
      display: label !== "" ? label : "UNAVAILABLE",
      tone: label !== "" ? "ok" : "muted",
      title: label !== "" ? `Detected model evidence: ${label}.` : "No grounded model evidence is available.",
    },
  ];
}
