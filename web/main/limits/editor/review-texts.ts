// The "Limits review" panel's words: which case it shows, the status key it
// reports to its host, amounts, bucket names and the counted phrases.
import type { DraftResolution, ConflictResolution } from "../changes/index";
import type { EffectiveCeiling, LimitBucket, LimitViolation, PolicyChange, BucketValues } from "../policy/index";

export const plural = (n: number, word: string, suffix = "s") => `${word}${n === 1 ? "" : suffix}`;

export function reviewAmount(value: unknown, unit: string): string {
  if (value === Infinity) return "No active ceiling";
  if (typeof value !== "number" || Number.isNaN(value)) return "Unknown";
  if (unit === "dollars") return value.toLocaleString("en-US", { style: "currency", currency: "USD", minimumFractionDigits: 2, maximumFractionDigits: 2 });
  return `${value.toLocaleString("en-US")} ${unit.toUpperCase()}`;
}

export function bucketName(bucket: Pick<LimitBucket, "label" | "window">): string {
  return `${bucket.label} · ${bucket.window === "minute" ? "per minute" : bucket.window}`;
}

export function ceilingText(ceiling: EffectiveCeiling, unit: string): string {
  if (ceiling.kind === "bounded") return reviewAmount(ceiling.value, unit);
  if (ceiling.kind === "unlimited") return "No active ceiling";
  return "Unknown — an enabled limit above it is invalid";
}

export type ReviewCase = "increases" | "recalculated" | "refused" | "issues" | "result" | "none";

export interface ReviewCaseInput {
  resolution: DraftResolution | null;
  recalculated: boolean;
  issues: readonly LimitViolation[];
  hasResult: boolean;
}

export function reviewCase({ resolution, recalculated, issues, hasResult }: ReviewCaseInput): ReviewCase {
  if (resolution && resolution.status !== "none") return "increases";
  const refusals = resolution?.refusals.length ?? 0;
  if (recalculated && refusals === 0) return "recalculated";
  if (refusals > 0) return "refused";
  if (!resolution && issues.length > 0) return "issues";
  return hasResult ? "result" : "none";
}

export function reviewStatusKey(resolution: DraftResolution | null, issues: readonly LimitViolation[]): string {
  if (resolution && resolution.status !== "none") return `resolve:${resolution.changes.length}:${resolution.status}`;
  if (resolution && resolution.refusals.length > 0) return "blocked";
  if (!resolution && issues.length > 0) return `legacy:${issues.length}`;
  return "";
}

export const issuesTitle = (n: number) => `${n} saved limit ${plural(n, "issue")} — not changed until you choose`;
export const headroomText = (n: number) => `${n} other configured ${plural(n, "limit")} gain headroom`;
export const advancedText = (n: number) =>
  `Paused limits stay paused. Nothing is lowered. Windows and units are never converted. ${n} limit ${plural(n, "bucket")} will be written in one revision-checked save.`;
export const manualText = (n: number) => `${n} ${plural(n, "issue")} need manual correction and are not changed.`;

export function enforcedChangeText(resolution: ConflictResolution): string {
  const n = resolution.effectiveChanges.length;
  if (n === 0) return "Enforced ceilings do not change; saved values will match what is enforced.";
  return `${n} enforced ${plural(n, "ceiling")} change${resolution.spendIncrease ? "; spend can increase across shared scopes" : ""}.`;
}

export const STRATEGY_LABELS: Record<string, string> = {
  match_effective: "Keep current enforcement",
  raise_parents: "Allow configured amounts",
};
export const STRATEGY_DESCRIPTIONS: Record<string, string> = {
  match_effective: "Lower each ineffective limit to the ceiling already enforced on it",
  raise_parents: "Raise parent limits so the configured amounts take effect",
};

function sideText(values: BucketValues | null, unit: string, missing: string): string {
  if (!values) return missing;
  return `${values.enabled === false ? "paused " : ""}${reviewAmount(values.limit, unit)}`;
}

export function changeText(change: PolicyChange): string {
  const before = sideText(change.before, change.unit, "not set");
  const after = sideText(change.after, change.unit, "removed");
  const wb = change.before?.warning;
  const wa = change.after?.warning;
  const warning = change.before && change.after && wb !== wa ? ` · warning ${reviewAmount(wb, change.unit)} → ${reviewAmount(wa, change.unit)}` : "";
  return `${before} → ${after}${warning}`;
}

export function issueText(issue: LimitViolation): string {
  if (issue.code === "hierarchy") {
    const blocker = issue.blockers[0];
    return `configured ${reviewAmount(issue.limit, issue.unit ?? "dollars")}, enforced ${reviewAmount(issue.maximum, issue.unit ?? "dollars")} by ${blocker ? bucketName(blocker) : "a parent limit"}`;
  }
  return issue.message;
}

export function footerText(appMode: string): string {
  const base = "Limits are configured ceilings, not provider balance, remaining quota or guaranteed capacity.";
  if (appMode === "live") return `${base} Live: applying changes real enforcement.`;
  return `${base} ${appMode === "sandbox" ? "Sandbox" : appMode.toUpperCase()} only — Live limits are not changed.`;
}

// The project limits editor's save-bar indicator and review button.
export interface EditorBarInput {
  dirty: boolean;
  restored: boolean;
  reviewKey: string;
  tone: string;
  message: string;
  saving: boolean;
  hadError: boolean;
}

export function editorIndicator({ dirty, restored, reviewKey, tone, message, saving, hadError }: EditorBarInput): string {
  const unsaved = restored ? "Unsaved proposal restored" : "Unsaved";
  if (dirty && reviewKey.startsWith("resolve:")) {
    const n = Number(reviewKey.split(":")[1]) || 0;
    return `${unsaved} · needs ${n} parent ${plural(n, "increase")}`;
  }
  if ((tone === "error" || tone === "warning") && message) return message;
  if (saving) return "Saving…";
  if (dirty) return restored ? "Unsaved proposal restored" : "Unsaved proposal";
  if (hadError) return "Save issue";
  return "All synced";
}

export function reviewButtonLabel(reviewKey: string): string | null {
  if (reviewKey === "blocked") return "REVIEW BLOCKERS";
  if (reviewKey.startsWith("resolve:")) {
    const n = Number(reviewKey.split(":")[1]) || 0;
    return `REVIEW ${n} INCREASE${n === 1 ? "" : "S"}`;
  }
  return null;
}

export const projectsSubtitle = (projects: number, providers: number) =>
  `Cascading budget boundaries · ${projects} ${plural(projects, "project")} · ${providers} providers active`;
