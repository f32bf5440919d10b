// The runtime doctor: whether this desktop talks to the right backend, in
// the right mode, about the right chat page. It joins the shell's runtime
// record, a fresh read of GET /background/status and the page's own
// identity into one snapshot, classified PASS, WATCH or FAIL with reasons
// and one next action, and renders it as a text report, a one-line summary
// and the backend-port label. Pure: the status read itself is the route
// call fetchDoctorStatus of runtime/api.
import type { DoctorStatusFetch } from "../../runtime/api/doctor-status";
import type { JsonObject as Json } from "../../runtime/json";
import { finiteOrNull, modelLabel, objectOrNull } from "../useCockpitProjectScope/index";
import { resolveActiveProjectIdentity } from "./ghost-scope";
import { resolveOpenTarget } from "./chat-targets";

export const FRONTEND_APP_ID = "vexa-monitor";
export const FRONTEND_APP_NAME = "Vexa-Monitor";
const CONFIRMING_OWNERS = ["current_repo_dev_backend", "packaged_app_own_backend"];

const text = (v: unknown): string => (typeof v === "string" ? v.trim() : typeof v === "number" && Number.isFinite(v) ? String(v) : "");
const orNull = (v: string): string | null => (v === "" ? null : v);

export interface FrontendIdentity {
  actualAppId: string;
  actualAppName: string;
  expectedAppId: string;
  expectedAppName: string;
  source: string;
  runtimeMode: string;
  dev: boolean;
  unavailableReason: string | null;
}

export function frontendIdentity({ source = "window_vexa_frontend_identity_marker", runtimeMode = "production", dev = false } = {}): FrontendIdentity {
  return {
    actualAppId: FRONTEND_APP_ID,
    actualAppName: FRONTEND_APP_NAME,
    expectedAppId: FRONTEND_APP_ID,
    expectedAppName: FRONTEND_APP_NAME,
    source,
    runtimeMode,
    dev,
    unavailableReason: null,
  };
}

export function publishFrontendIdentity(target: Json, options: { source?: string; runtimeMode?: string; dev?: boolean } = {}): FrontendIdentity {
  const identity = Object.freeze(frontendIdentity(options));
  if (!("__VEXA_FRONTEND_IDENTITY" in target))
    Object.defineProperty(target, "__VEXA_FRONTEND_IDENTITY", { value: identity, writable: false, configurable: false });
  return identity;
}

export interface RuntimeDoctorContext {
  apiBase?: string | null;
  apiBaseSource?: string;
  repo?: Json;
  preflight?: Json;
  backendPort?: Json;
}

export function placeholderDoctorContext(apiBase: string | null): RuntimeDoctorContext {
  return {
    apiBase,
    apiBaseSource: "browser_api_base",
    repo: {},
    preflight: { status: "unavailable", headline: "Backend owner evidence is unavailable outside the desktop shell." },
  };
}

export function normalizeApiBase(value: unknown): string {
  const t = text(value).replace(/\/+$/, "");
  return /^https?:\/\/[^/]/i.test(t) ? t : "";
}

export interface DoctorSnapshot {
  kind: "vexa_doctor_snapshot";
  version: 1;
  capturedAt: string;
  repo: { path: string | null; branch: string | null; commit: string | null; available: boolean };
  runtime: { apiBase: string | null; apiBaseSource: string };
  frontend: {
    available: boolean;
    required: boolean;
    actualAppId: string | null;
    actualAppName: string | null;
    expectedAppId: string;
    expectedAppName: string;
    source: string;
    mismatch: boolean;
    unavailableReason: string | null;
    runtimeMode: string | null;
    dev: boolean | null;
  };
  statusReachable: boolean;
  statusParsed: boolean;
  statusError: string;
  request: { url: string | null; apiBase: string | null; mode: string; headerMode: string | null; endpoint: string };
  preflight: {
    available: boolean;
    host: string | null;
    port: number | null;
    status: string;
    headline: string;
    nextAction: string | null;
    owner: { pid: number | null; processName: string | null } | null;
  };
  backendPort: {
    available: boolean;
    status: string;
    expectedPort: number | null;
    actualPort: number | null;
    sharedWithExtension: boolean | null;
    headline: string;
    nextAction: string | null;
    extensionPortOwner?: { status: string; headline: string | null; pid: number | null; processName: string | null };
  };
  mode: {
    requested: string | null;
    headerMode: string | null;
    statusMode: string | null;
    contextGaugeMode: string | null;
    effective: string;
    evidence: string;
    mixed: boolean;
    observedModes: string[];
  };
  page: {
    state: string;
    selectedPageId: string | null;
    stale: boolean;
    current: boolean;
    ageSeconds: number | null;
    provider: string | null;
    host: string | null;
    pathHead: string | null;
    title: string | null;
    identityConfidence: number | null;
    signalConfidence: number | null;
    pinned: boolean;
    pinState: string | null;
    candidateCount: number;
    posture: string | null;
  };
  project: {
    state: string;
    label: string;
    source: string;
    reason: string;
    providerProjectId: string;
    providerProjectUrlPath: string;
    sameProjectOpenTargetAvailable: boolean;
    openTargetReason: string;
  };
  model: { provider: string | null; model: string | null; label: string | null; source: string; turnCount: number | null; reasons: string[] };
  frontier: {
    enabled: boolean | null;
    connected: boolean | null;
    state: string;
    heartbeatFreshness: string;
    lastSignalAt: string | null;
    lastSignalAgeSeconds: number | null;
    runtimeReasons: string[];
    runtimeWarning: string | null;
    runtimeEvidence: unknown;
  };
  context: {
    state: string | null;
    band: string | null;
    posture: string | null;
    monitoredPageState: string | null;
    evidence: string;
    evidenceSource: string | null;
    evidenceConfidence: string | null;
    observed: string;
    stale: boolean;
    detail: string | null;
    updatedAt: string | null;
    updatedAgeSeconds: number | null;
  };
  result: { level: "PASS" | "WATCH" | "FAIL"; reasons: string[]; nextAction: string };
}

export interface BuildDoctorSnapshotArgs {
  status?: unknown;
  statusReachable?: boolean;
  statusParsed?: boolean;
  statusError?: string;
  request?: Json | null;
  preflight?: Json | null;
  backendPort?: Json | null;
  repo?: Json | null;
  runtime?: Json | null;
  frontendIdentity?: (Partial<FrontendIdentity> & { required?: boolean }) | null;
  capturedAtMs: number;
  locale?: string;
}

// The status error of a fetch, as the snapshot keeps it.
export function doctorStatusError(f: DoctorStatusFetch): string {
  if (f.error !== "") return f.error;
  if (f.parseError !== "") return f.parseError;
  if (!f.ok && f.statusCode !== null) return `${f.statusCode} ${f.statusText}`.trim();
  return "";
}

function agedSeconds(value: unknown, nowMs: number): number | null {
  const n = finiteOrNull(value);
  if (n !== null) return Math.max(0, Math.round((nowMs - (n > 100_000_000_000 ? n : n * 1000)) / 1000));
  const t = text(value);
  const parsed = t !== "" ? Date.parse(t) : Number.NaN;
  return Number.isFinite(parsed) ? Math.max(0, Math.round((nowMs - parsed) / 1000)) : null;
}

const FRONTEND_NEXT = "stop any stale development servers of the page build, relaunch Vexa from the Vexa repository, then rerun the doctor snapshot";

function classify(s: Omit<DoctorSnapshot, "result">): DoctorSnapshot["result"] {
  if (!s.statusReachable)
    return {
      level: "FAIL",
      reasons: ["backend status endpoint unreachable"],
      nextAction: "run the doctor snapshot again after restarting the intended Vexa backend",
    };
  if (!s.statusParsed)
    return {
      level: "FAIL",
      reasons: ["backend status response could not be parsed as JSON"],
      nextAction: "restart app/backend, then rerun the doctor snapshot",
    };
  const bp = s.backendPort;
  if (bp.status === "split") {
    const expected = bp.expectedPort ?? 8000;
    return {
      level: "FAIL",
      reasons: [`split backend: desktop on :${bp.actualPort ?? "?"}, browser extension posts to :${expected} — Zodovira telemetry does not reach this desktop`],
      nextAction: bp.nextAction ?? `free :${expected}, then relaunch Vexa`,
    };
  }
  if (s.preflight.status === "stale_packaged_backend_warning")
    return {
      level: "FAIL",
      reasons: ["backend owner is an installed packaged Vexa runtime, not this repo checkout"],
      nextAction: "quit the packaged Vexa app/backend, then restart from the current repo",
    };
  const reasons: string[] = [];
  const add = (r: string) => {
    if (!reasons.includes(r)) reasons.push(r);
  };
  const ownerUnconfirmed = s.preflight.available && s.preflight.status !== "unavailable" && !CONFIRMING_OWNERS.includes(s.preflight.status);
  if (ownerUnconfirmed) add(`backend owner not confirmed current repo (${s.preflight.status})`);
  const f = s.frontend;
  const frontendMissing = f.required && !f.available;
  if (frontendMissing) add(`frontend identity unavailable${f.unavailableReason ? ` (${f.unavailableReason})` : ""}`);
  else if (f.mismatch) add(`frontend identity mismatch (actual ${f.actualAppId ?? "unknown"}, expected ${f.expectedAppId || "unknown"})`);
  const m = s.mode;
  const modeMismatch = m.mixed || m.effective === "unavailable" || (m.requested !== null && m.requested !== m.effective);
  if (modeMismatch) add("requested mode and effective backend mode do not match");
  if (s.page.selectedPageId === null) add("no selected monitored page");
  else if (s.page.state !== "SELECTED") add(`selected page state is ${s.page.state || "unknown"}`);
  if (s.page.selectedPageId !== null && s.page.stale) add("selected page heartbeat is stale");
  const freshness = s.frontier.heartbeatFreshness;
  if (freshness !== "" && freshness !== "current") add(`extension/runtime heartbeat is ${freshness}`);
  for (const r of s.frontier.runtimeReasons) add(r);
  if (reasons.length === 0) return { level: "PASS", reasons: [], nextAction: "no action needed" };
  let next: string;
  if (modeMismatch) next = `switch Vexa back to ${m.requested ?? "the intended"} mode and rerun the doctor snapshot`;
  else if (f.mismatch || frontendMissing) next = FRONTEND_NEXT;
  else if (freshness === "none" || freshness === "stale" || s.frontier.state === "disconnected")
    next = "reload the extension/runtime bridge, then refresh the target chat";
  else if (s.page.selectedPageId === null) next = "focus/open the intended ChatGPT page, then refresh if needed";
  else if (s.page.stale) next = "refresh the monitored page or send one short message only if needed to trigger a heartbeat";
  else if (ownerUnconfirmed) next = s.preflight.nextAction ?? "verify the actual backend owner before manual validation";
  else next = "refresh the target chat/page, then rerun the doctor snapshot";
  return { level: "WATCH", reasons, nextAction: next };
}

export function buildDoctorSnapshot(args: BuildDoctorSnapshotArgs): DoctorSnapshot {
  const now = args.capturedAtMs;
  const status = objectOrNull(args.status);
  const gauge = objectOrNull(status?.context_gauge);
  const page = objectOrNull(gauge?.monitored_page);
  const frontier = objectOrNull(status?.frontier);
  const diagnostics = objectOrNull(frontier?.runtime_diagnostics);
  const pressure = objectOrNull(frontier?.context_pressure);
  const pressureDiag = objectOrNull(pressure?.pressure_diagnostics);
  const size = objectOrNull(pressure?.size_evidence);
  const repoIn = objectOrNull(args.repo) ?? {};
  const runtimeIn = objectOrNull(args.runtime) ?? {};
  const requestIn = objectOrNull(args.request) ?? {};
  const preIn = objectOrNull(args.preflight) ?? {};
  const bpIn = objectOrNull(args.backendPort) ?? {};
  const fi = args.frontendIdentity ?? null;

  const apiBase = normalizeApiBase(runtimeIn.apiBase);
  const ownerIn = objectOrNull(preIn.owner);
  const owner = ownerIn ? { pid: finiteOrNull(ownerIn.pid), processName: orNull(text(ownerIn.processName)) } : null;
  const preStatus = text(preIn.status) || "unavailable";
  const port = finiteOrNull(preIn.port);
  const bpStatus = ["shared", "split", "unknown"].includes(text(bpIn.status)) ? text(bpIn.status) : "unavailable";
  const extOwnerIn = objectOrNull(bpIn.extensionPortOwner);
  const backendPort: DoctorSnapshot["backendPort"] = {
    available: bpStatus !== "unavailable",
    status: bpStatus,
    expectedPort: finiteOrNull(bpIn.expectedPort),
    actualPort: finiteOrNull(bpIn.actualPort),
    sharedWithExtension: typeof bpIn.sharedWithExtension === "boolean" ? bpIn.sharedWithExtension : null,
    headline: text(bpIn.headline) || "Backend port evidence is unavailable outside the desktop shell.",
    nextAction: orNull(text(bpIn.nextAction)),
  };
  if (extOwnerIn && text(extOwnerIn.status) !== "")
    backendPort.extensionPortOwner = {
      status: text(extOwnerIn.status),
      headline: orNull(text(extOwnerIn.headline)),
      pid: finiteOrNull(extOwnerIn.pid),
      processName: orNull(text(extOwnerIn.processName)),
    };

  const requested = orNull(text(requestIn.mode).toLowerCase()) ?? "live";
  const headerMode = orNull(text(requestIn.headerMode).toLowerCase());
  const statusMode = orNull(text(status?.mode));
  const gaugeMode = orNull(text(gauge?.mode));
  const effective = (gaugeMode ?? statusMode ?? "").toLowerCase() || "unavailable";
  const observedModes = [
    ...new Set(
      [requested, headerMode, statusMode, gaugeMode, effective === "unavailable" ? null : effective]
        .filter((m): m is string => !!m)
        .map((m) => m.toLowerCase()),
    ),
  ];

  const ageSeconds = agedSeconds(page?.updated_ts, now);
  const pageState = text(page?.state) || text(gauge?.state) || "unavailable";
  const selectedPageId = orNull(text(page?.selected_page_id) || text(gauge?.selected_page_id));
  const stale = page?.stale === true || pageState === "STALE" || pageState === "PINNED_STALE" || (ageSeconds !== null && ageSeconds > 90);
  const candidates = Array.isArray(gauge?.candidates) ? gauge.candidates : [];
  const identity = resolveActiveProjectIdentity({ monitoredPage: page });
  const openTarget = resolveOpenTarget({ page });

  const modelId = orNull(text(diagnostics?.model) || text(pressure?.model));
  const evidenceSource = orNull(
    text(pressure?.evidence_source) ||
      text(size?.evidence_source) ||
      text(pressureDiag?.selected_pressure_source) ||
      (pressure?.has_signal === true ? "frontier_runtime" : ""),
  );
  const evidenceConfidence = orNull(text(pressure?.evidence_confidence) || text(size?.evidence_confidence) || text(pressure?.confidence));
  const evidence =
    evidenceSource === null && evidenceConfidence === null
      ? "unavailable - no context pressure evidence reported"
      : `${evidenceSource ?? "source unavailable"} / ${evidenceConfidence ?? "confidence unavailable"}`;
  const ratio = finiteOrNull(pressure?.observed_fill_ratio) ?? finiteOrNull(pressureDiag?.lower_bound_observed_fill_ratio);
  const tokens = finiteOrNull(pressureDiag?.lower_bound_estimated_tokens) ?? finiteOrNull(size?.estimated_tokens);
  const observedParts = [
    ratio !== null ? `>=${Math.round(ratio * 100)}% observed` : "",
    tokens !== null ? `>=${Math.round(tokens).toLocaleString(args.locale)} estimated tokens` : "",
  ].filter((p) => p !== "");
  const lastSignalAt = orNull(text(frontier?.last_signal_at));

  const base: Omit<DoctorSnapshot, "result"> = {
    kind: "vexa_doctor_snapshot",
    version: 1,
    capturedAt: new Date(now).toISOString(),
    repo: {
      path: orNull(text(repoIn.path)),
      branch: orNull(text(repoIn.branch)),
      commit: orNull(text(repoIn.commit)),
      available: [repoIn.path, repoIn.branch, repoIn.commit].some((v) => text(v) !== ""),
    },
    runtime: { apiBase: orNull(apiBase), apiBaseSource: text(runtimeIn.apiBaseSource) || (apiBase !== "" ? "request_url" : "unavailable") },
    frontend: {
      available: !!fi && text(fi.actualAppId) !== "",
      required: fi?.required === true,
      actualAppId: orNull(text(fi?.actualAppId)),
      actualAppName: orNull(text(fi?.actualAppName)),
      expectedAppId: text(fi?.expectedAppId) || FRONTEND_APP_ID,
      expectedAppName: text(fi?.expectedAppName) || FRONTEND_APP_NAME,
      source: text(fi?.source) || "unavailable",
      mismatch: !!fi && text(fi.actualAppId) !== "" && text(fi.actualAppId) !== (text(fi.expectedAppId) || FRONTEND_APP_ID),
      unavailableReason: fi && text(fi.actualAppId) !== "" ? null : text(fi?.unavailableReason) || "frontend identity marker unavailable",
      runtimeMode: orNull(text(fi?.runtimeMode)),
      dev: typeof fi?.dev === "boolean" ? fi.dev : null,
    },
    statusReachable: args.statusReachable === true,
    statusParsed: args.statusParsed === true && status !== null,
    statusError: args.statusError ?? "",
    request: {
      url: orNull(text(requestIn.url)),
      apiBase: orNull(text(requestIn.apiBase)),
      mode: requested,
      headerMode,
      endpoint: text(requestIn.endpoint) || "/background/status",
    },
    preflight: {
      available: preStatus !== "unavailable" || owner !== null || port !== null,
      host: orNull(text(preIn.host)),
      port,
      status: preStatus,
      headline: text(preIn.headline) || "Backend owner evidence unavailable.",
      nextAction: orNull(text(preIn.nextAction)),
      owner,
    },
    backendPort,
    mode: {
      requested,
      headerMode,
      statusMode,
      contextGaugeMode: gaugeMode,
      effective,
      evidence: gaugeMode ? "context_gauge.mode" : statusMode ? "status.mode" : "unavailable - backend did not report mode evidence",
      mixed: observedModes.length > 1,
      observedModes,
    },
    page: {
      state: pageState,
      selectedPageId,
      stale,
      current: selectedPageId !== null && !stale && (pageState === "SELECTED" || pageState === "AMBIGUOUS"),
      ageSeconds,
      provider: orNull(text(page?.provider)),
      host: orNull(text(page?.url_host)),
      pathHead: orNull(text(page?.url_path_head)),
      title: orNull(text(page?.title_trunc)),
      identityConfidence: finiteOrNull(page?.identity_confidence),
      signalConfidence: finiteOrNull(page?.signal_confidence),
      pinned: page?.pinned === true,
      pinState: orNull(text(page?.pin_state)),
      candidateCount: finiteOrNull(gauge?.candidate_count) ?? candidates.length,
      posture: orNull(text(page?.posture)),
    },
    project: {
      state: identity.state,
      label: identity.label,
      source: identity.source,
      reason: identity.reason,
      providerProjectId: identity.providerProjectId,
      providerProjectUrlPath: identity.providerProjectUrlPath,
      sameProjectOpenTargetAvailable: openTarget.same_project_new_chat,
      openTargetReason: openTarget.reason,
    },
    model: {
      provider: orNull(text(diagnostics?.provider) || text(pressure?.provider) || text(frontier?.last_provider)),
      model: modelId,
      label: modelId ? modelLabel(modelId) : null,
      source: text(diagnostics?.model_readout_source) || "unknown",
      turnCount: finiteOrNull(diagnostics?.turn_count) ?? finiteOrNull(pressure?.turn_count),
      reasons: Array.isArray(diagnostics?.runtime_reasons) ? diagnostics.runtime_reasons.map(text).filter((r) => r !== "") : [],
    },
    frontier: {
      enabled: typeof frontier?.enabled === "boolean" ? frontier.enabled : null,
      connected: typeof frontier?.connected === "boolean" ? frontier.connected : null,
      state: text(frontier?.state) || "unavailable",
      heartbeatFreshness: text(diagnostics?.heartbeat_freshness) || "unavailable",
      lastSignalAt,
      lastSignalAgeSeconds: lastSignalAt ? agedSeconds(lastSignalAt, now) : finiteOrNull(frontier?.seconds_since_last_signal),
      runtimeReasons: Array.isArray(diagnostics?.runtime_reasons) ? diagnostics.runtime_reasons.map(text).filter((r) => r !== "") : [],
      runtimeWarning: orNull(text(diagnostics?.runtime_warning)),
      runtimeEvidence: frontier?.runtime_evidence ?? null,
    },
    context: {
      state: orNull(text(pressure?.state)),
      band: orNull(text(pressure?.band)),
      posture: orNull(text(page?.posture)),
      monitoredPageState: orNull(text(page?.state)),
      evidence,
      evidenceSource,
      evidenceConfidence,
      observed: observedParts.length > 0 ? observedParts.join(", ") : "unavailable - no observed lower-bound size signal",
      stale: pressure?.stale === true,
      detail: orNull(text(pressure?.detail)),
      updatedAt: orNull(text(pressure?.updated_at)),
      updatedAgeSeconds: agedSeconds(pressure?.updated_at, now),
    },
  };
  return { ...base, result: classify(base) };
}

export function formatDoctorAge(seconds: number | null): string {
  if (seconds === null || !Number.isFinite(seconds)) return "unavailable";
  if (seconds < 1) return "<1s";
  if (seconds < 60) return `${Math.floor(seconds)}s`;
  const m = Math.floor(seconds / 60);
  const s = Math.floor(seconds % 60);
  return s === 0 ? `${m}m` : `${m}m ${s}s`;
}

export function doctorSnapshotText(s: DoctorSnapshot): string {
  const repo = s.repo.branch && s.repo.commit ? `${s.repo.path ?? "repo unavailable"} · ${s.repo.branch} @ ${s.repo.commit}` : (s.repo.path ?? "unavailable");
  const f = s.frontend;
  const frontend = `${f.mismatch ? "mismatch" : f.available ? "match" : "unavailable"} · actual ${f.actualAppId ?? "unavailable"} · expected ${f.expectedAppId}${f.unavailableReason ? ` · ${f.unavailableReason}` : ""}`;
  const where = s.page.host ? `${s.page.host}${s.page.pathHead ?? ""}` : (s.page.provider ?? "page unavailable");
  const lines = [
    "Vexa Doctor Snapshot",
    "Diagnostic runtime proof only. Missing fields stay unavailable; this is not magical certainty.",
    `Captured: ${s.capturedAt}`,
    `Repo: ${repo}`,
    `API base: ${s.runtime.apiBase ?? "unavailable"}`,
    s.statusReachable ? "Status endpoint: reachable" : `Status endpoint: unreachable (${s.statusError || "no response"})`,
    `Backend owner: ${s.preflight.headline}`,
    `Backend port: ${s.backendPort.headline}`,
    `Frontend: ${frontend}`,
    `Mode: requested ${s.mode.requested ?? "unknown"} / header ${s.mode.headerMode ?? "unknown"} / effective ${s.mode.effective}`,
    `Mode evidence: ${s.mode.evidence}`,
    `Page: ${s.page.state} · ${where}`,
    `Heartbeat: ${s.page.current ? "current" : "not current"}; page age ${formatDoctorAge(s.page.ageSeconds)}; frontier ${s.frontier.heartbeatFreshness} (${formatDoctorAge(s.frontier.lastSignalAgeSeconds)} ago)`,
    `Model: ${s.model.label ?? "unavailable"}${s.model.label ? ` · ${s.model.source}` : ""}`,
    `Context: ${s.context.band ?? s.context.state ?? "unavailable"} / ${s.context.posture ?? "unavailable"} · ${s.context.evidence}`,
    `Observed lower bound: ${s.context.observed}`,
    s.result.reasons.length > 0 ? `Conditions: ${s.result.reasons.join("; ")}` : "Conditions: no blocking smoke signals",
    `Next action: ${s.result.nextAction || "rerun the doctor snapshot after refreshing local state"}`,
    "",
    "JSON:",
    JSON.stringify(s, null, 2),
  ];
  return lines.join("\n");
}

export function doctorSnapshotCompactLine(s: DoctorSnapshot): string {
  const owner = !s.preflight.available
    ? "OWNER UNAVAILABLE"
    : CONFIRMING_OWNERS.includes(s.preflight.status)
      ? "OWNER OK"
      : (() => {
          const st = s.preflight.status || "OWNER WATCH";
          return (st.length > 18 ? `${st.slice(0, 15)}...` : st).toUpperCase();
        })();
  const parts = [
    s.result.level || "WATCH",
    `${s.mode.requested ?? "unknown"}/${s.mode.effective}`,
    s.page.state || "PAGE UNKNOWN",
    s.model.label ?? "MODEL UNAVAILABLE",
    owner,
  ];
  if (s.backendPort.status === "split") parts.push(`SPLIT :${s.backendPort.actualPort ?? "?"}≠:${s.backendPort.expectedPort ?? 8000}`);
  return parts.join(" · ");
}

export function backendPortLabel(bp: Json | null | undefined): { label: string; detail: string; tone: "ok" | "fail" | "muted" } {
  const status = text(bp?.status);
  const headline = text(bp?.headline);
  if (status === "shared") return { label: `:${text(bp?.actualPort)} · SHARED WITH EXTENSION`, detail: headline, tone: "ok" };
  if (status === "split") {
    const expected = text(bp?.expectedPort) || "8000";
    const ownerPid = text(objectOrNull(bp?.extensionPortOwner)?.pid);
    return {
      label: `SPLIT · DESKTOP :${text(bp?.actualPort) || "?"} ≠ EXTENSION :${expected}${ownerPid ? ` · :${expected} held by pid ${ownerPid}` : ""}`,
      detail: [headline, text(bp?.nextAction)].filter((t) => t !== "").join(" "),
      tone: "fail",
    };
  }
  return { label: status === "unknown" ? "UNKNOWN" : "UNAVAILABLE", detail: headline, tone: "muted" };
}
