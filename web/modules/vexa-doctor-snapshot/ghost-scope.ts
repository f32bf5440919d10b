// Which project the monitored chat page belongs to, and the Ghost's metric
// scope resolved against the projects of the current app mode. Pure.
import type { JsonObject as Json } from "../../runtime/json";
import { objectOrNull } from "../useCockpitProjectScope/index";

export type ProjectIdentityState = "known" | "unknown" | "none";

export interface ActiveProjectIdentity {
  state: ProjectIdentityState;
  visible: boolean;
  label: string;
  display: string;
  source: string;
  reason: string;
  providerProjectId: string;
  providerProjectUrlPath: string;
}

export type GhostScopeKind = "overview" | "project" | "unassigned" | "all";
export type GhostScopeReason = "manual_project_missing" | "auto_no_match" | "";

export interface GhostScope {
  kind: GhostScopeKind;
  reason: GhostScopeReason;
  modeLabel: string;
  selectionMode: string;
  requestedProjectName: string;
  effectiveProjectName: string;
}

export interface GhostScopeBadge {
  token: string;
  name: string;
  tone: "known" | "auto";
  title: string;
}

function text(value: unknown): string {
  return typeof value === "string" ? value.trim() : "";
}

function hasProject(projects: unknown, name: string): boolean {
  const map = objectOrNull(projects);
  return name !== "" && map !== null && Object.prototype.hasOwnProperty.call(map, name);
}

// Lower-cased, outer "/" and a leading "g/" or "g-" removed, then letters
// and digits only.
export function projectMatchKey(value: string): string {
  return value
    .toLowerCase()
    .replace(/^\/+|\/+$/g, "")
    .replace(/^g[/-]/, "")
    .replace(/[^a-z0-9]/g, "");
}

// The words after "g-p-<16+ hex>-" in one segment of a ChatGPT project path.
export function chatgptProjectSlug(path: string): string {
  for (const segment of path.split("/")) {
    const m = /^g-p-[0-9a-f]{16,}-([a-z0-9]+(?:-[a-z0-9]+)+)$/i.exec(segment);
    if (m) return m[1].toLowerCase();
  }
  return "";
}

const SAFE_LABEL = /^[A-Za-z0-9](?:[A-Za-z0-9 _-]{0,78}[A-Za-z0-9])$/;

export function safeProjectLabel(value: unknown): string {
  const label = text(value).replace(/\s+/g, " ");
  return SAFE_LABEL.test(label) ? label : "";
}

function titleCase(slug: string): string {
  return slug
    .split("-")
    .filter((w) => w !== "")
    .map((w) => w[0].toUpperCase() + w.slice(1))
    .join(" ");
}

function known(label: string, source: string, reason: string, page: Json | null): ActiveProjectIdentity {
  return {
    state: "known",
    visible: true,
    label,
    display: label,
    source,
    reason,
    providerProjectId: text(page?.provider_project_id),
    providerProjectUrlPath: text(page?.provider_project_url_path),
  };
}

export function resolveActiveProjectIdentity(args: {
  projects?: unknown;
  monitoredPage?: unknown;
  ghostProjectName?: string | null;
  cockpitProjectName?: string | null;
}): ActiveProjectIdentity {
  const page = objectOrNull(args.monitoredPage);
  const ghost = text(args.ghostProjectName);
  if (hasProject(args.projects, ghost)) return known(ghost, "explicit_ghost_project_scope", "Ghost project scope is manually selected.", page);
  const cockpit = text(args.cockpitProjectName);
  if (hasProject(args.projects, cockpit)) return known(cockpit, "cockpit_project_scope", "Cockpit project scope is manually selected.", page);

  const id = text(page?.provider_project_id);
  const path = text(page?.provider_project_url_path);
  if (id !== "" || path !== "") {
    const slug = chatgptProjectSlug(path);
    const keys = [id, slug]
      .filter((k) => k !== "")
      .map(projectMatchKey)
      .filter((k) => k !== "");
    const match = Object.keys(objectOrNull(args.projects) ?? {}).find((name) => keys.includes(projectMatchKey(name)));
    if (match) return known(match, "configured_project_mapping", "Provider project route matched an existing configured Vexa project name.", page);
    const metadata = safeProjectLabel(page?.provider_project_name) || safeProjectLabel(page?.project_name) || safeProjectLabel(page?.project_label);
    if (metadata) return known(metadata, "provider_project_metadata", "Provider project metadata exposed a safe project label.", page);
    const fromSlug = slug ? safeProjectLabel(titleCase(slug)) : "";
    if (fromSlug) return known(fromSlug, "provider_project_slug", "Provider project route exposed a safe terminal slug.", page);
    return {
      state: "unknown",
      visible: true,
      label: "UNKNOWN",
      display: "UNKNOWN",
      source: "provider_project_metadata_unmapped",
      reason: "Provider project route is present, but no configured Vexa project name matched it.",
      providerProjectId: id,
      providerProjectUrlPath: path,
    };
  }
  return {
    state: "none",
    visible: false,
    label: "",
    display: "",
    source: "none",
    reason: "No trusted project identity signal is available.",
    providerProjectId: "",
    providerProjectUrlPath: "",
  };
}

export function resolveGhostScope(args: {
  appMode: string;
  ghostScope: string;
  ghostProjectMode: string;
  ghostProjectName?: string | null;
  projects?: unknown;
  autoMatchedProjectName?: string | null;
}): GhostScope {
  const modeLabel = (args.appMode || "live").toUpperCase();
  const requested = text(args.ghostProjectName);
  const auto = text(args.autoMatchedProjectName);
  const base = { modeLabel, selectionMode: args.ghostProjectMode, requestedProjectName: requested };
  const overview = (reason: GhostScopeReason, effective = ""): GhostScope => ({ kind: "overview", reason, ...base, effectiveProjectName: effective });
  if (args.ghostScope !== "project") return overview("");
  switch (args.ghostProjectMode) {
    case "none":
      return { kind: "unassigned", reason: "", ...base, effectiveProjectName: "" };
    case "all":
      return { kind: "all", reason: "", ...base, effectiveProjectName: "" };
    case "manual":
      if (hasProject(args.projects, requested)) return { kind: "project", reason: "", ...base, effectiveProjectName: requested };
      return overview(requested !== "" ? "manual_project_missing" : "", requested);
    default:
      if (hasProject(args.projects, auto)) return { kind: "project", reason: "", ...base, effectiveProjectName: auto };
      return overview("auto_no_match");
  }
}

export function ghostScopeBadge(scope: GhostScope, extra: { activeProject?: ActiveProjectIdentity | null; autoMatchReason?: string } = {}): GhostScopeBadge {
  const m = scope.modeLabel;
  if (scope.kind === "project" && scope.selectionMode === "manual") {
    const name = scope.effectiveProjectName;
    return {
      token: "MANUAL",
      name,
      tone: "known",
      title: `${name} in ${m}. Manually selected; it persists until you change it, return to AUTO, or switch mode.`,
    };
  }
  if (scope.kind === "project") {
    const name = scope.effectiveProjectName;
    return {
      token: "MATCHED",
      name,
      tone: "known",
      title: `${name} in ${m}. Provider page project identity matched this configured Vexa project exactly. ${extra.autoMatchReason ?? ""}`.trim(),
    };
  }
  if (scope.kind === "unassigned")
    return { token: "PROJECT", name: "NO PROJECT", tone: "auto", title: `No Project: only ${m} records attributed to no project.` };
  if (scope.kind === "all") {
    return {
      token: "PROJECT",
      name: "ALL PROJECTS",
      tone: "auto",
      title: `All Projects: every ${m} project, excluding no-project records. Overview includes those too.`,
    };
  }
  let title = `Overview: everything in ${m} — all projects plus no-project records.`;
  if (scope.reason === "manual_project_missing") title += ` ${scope.requestedProjectName} is not a project in ${m}, so Ghost shows Overview.`;
  if (scope.reason === "auto_no_match") title += " AUTO found no grounded provider project match, so Ghost shows Overview.";
  const active = extra.activeProject;
  if (active?.visible) title += ` Page project: ${active.display} (${active.source}; awareness only, not the metric scope).`;
  return { token: "SCOPE", name: "OVERVIEW", tone: "auto", title };
}
