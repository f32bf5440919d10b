import { describe, expect, it } from "vitest";
import { appHealthRows } from "../ghost-surface-state/app-health/app-health";
import {
  backendPortLabel,
  buildDoctorSnapshot,
  publishFrontendIdentity,
  doctorSnapshotCompactLine,
  doctorSnapshotText,
  formatDoctorAge,
  frontendIdentity,
  placeholderDoctorContext,
  type BuildDoctorSnapshotArgs,
} from "./doctor-snapshot";

const NOW = Date.parse("2026-03-01T12:00:00Z");

const status = (over: { mode?: string; page?: Record<string, unknown> | null; frontier?: Record<string, unknown> } = {}) => ({
  mode: over.mode ?? "live",
  context_gauge: {
    mode: over.mode ?? "live",
    candidate_count: 1,
    candidates: [{}],
    monitored_page:
      over.page === null
        ? null
        : {
            state: "SELECTED",
            selected_page_id: "t1",
            provider: "chatgpt",
            url_host: "chatgpt.com",
            url_path_head: "/c/abc",
            updated_ts: NOW - 5000,
            identity_confidence: 1,
            signal_confidence: 1,
            ...over.page,
          },
  },
  frontier: {
    enabled: true,
    connected: true,
    state: "connected",
    runtime_diagnostics: { heartbeat_freshness: "current", model_readout_source: "active_turn_model", runtime_reasons: [] },
    context_pressure: {
      model: "gpt-5.3",
      evidence_source: "frontier_runtime",
      confidence: "observed",
      observed_fill_ratio: 0.4,
      size_evidence: { estimated_tokens: 1234567 },
    },
    ...over.frontier,
  },
});

const owner = { status: "current_repo_dev_backend", headline: "This repo's backend owns the port.", owner: { pid: 42, processName: "vexa-backend" } };

function snap(over: Partial<BuildDoctorSnapshotArgs> = {}) {
  return buildDoctorSnapshot({
    status: status(),
    statusReachable: true,
    statusParsed: true,
    request: { mode: "live", headerMode: "live" },
    preflight: owner,
    backendPort: { status: "shared", headline: "Shared with the extension.", actualPort: 8000, expectedPort: 8000 },
    runtime: { apiBase: "http://127.0.0.1:8000/", apiBaseSource: "desktop_injected_api_base" },
    frontendIdentity: { ...frontendIdentity({ source: "ghost_surface_frontend_identity" }), required: true },
    capturedAtMs: NOW,
    locale: "en-US",
    ...over,
  });
}

describe("classification", () => {
  it.each([
    ["all well", {}, "PASS", [], "no action needed"],
    [
      "backend down",
      { statusReachable: false, statusParsed: false, status: null },
      "FAIL",
      ["backend status endpoint unreachable"],
      "run the doctor snapshot again after restarting the intended Vexa backend",
    ],
    [
      "not JSON",
      { statusParsed: false, status: null },
      "FAIL",
      ["backend status response could not be parsed as JSON"],
      "restart app/backend, then rerun the doctor snapshot",
    ],
    [
      "split backend",
      { backendPort: { status: "split", actualPort: 41234, expectedPort: 8000 } },
      "FAIL",
      ["split backend: desktop on :41234, browser extension posts to :8000 — Zodovira telemetry does not reach this desktop"],
      "free :8000, then relaunch Vexa",
    ],
    [
      "a sandbox answer to a live request",
      { status: status({ mode: "sandbox" }) },
      "WATCH",
      ["requested mode and effective backend mode do not match"],
      "switch Vexa back to live mode and rerun the doctor snapshot",
    ],
    [
      "no monitored page",
      { status: status({ page: null }) },
      "WATCH",
      ["no selected monitored page"],
      "focus/open the intended ChatGPT page, then refresh if needed",
    ],
    [
      "a page updated 120 s ago",
      { status: status({ page: { updated_ts: NOW - 120_000 } }) },
      "WATCH",
      ["selected page heartbeat is stale"],
      "refresh the monitored page or send one short message only if needed to trigger a heartbeat",
    ],
    [
      "a stale extension heartbeat",
      { status: status({ frontier: { state: "stale", runtime_diagnostics: { heartbeat_freshness: "stale", runtime_reasons: [] } } }) },
      "WATCH",
      ["extension/runtime heartbeat is stale"],
      "reload the extension/runtime bridge, then refresh the target chat",
    ],
  ])("%s", (_what, over, level, reasons, next) => {
    expect(snap(over as Partial<BuildDoctorSnapshotArgs>).result).toEqual({ level, reasons, nextAction: next });
  });
});

describe("the rendered snapshot", () => {
  it("groups the estimated tokens in the locale", () => {
    expect(snap().context.observed).toBe(">=40% observed, >=1,234,567 estimated tokens");
  });

  it("reads the text report line by line", () => {
    const lines = doctorSnapshotText(snap()).split("\n");
    expect(lines.slice(0, 19)).toEqual([
      "Vexa Doctor Snapshot",
      "Diagnostic runtime proof only. Missing fields stay unavailable; this is not magical certainty.",
      "Captured: 2026-03-01T12:00:00.000Z",
      "Repo: unavailable",
      "API base: http://127.0.0.1:8000",
      "Status endpoint: reachable",
      "Backend owner: This repo's backend owns the port.",
      "Backend port: Shared with the extension.",
      "Frontend: match · actual vexa-monitor · expected vexa-monitor",
      "Mode: requested live / header live / effective live",
      "Mode evidence: context_gauge.mode",
      "Page: SELECTED · chatgpt.com/c/abc",
      "Heartbeat: current; page age 5s; frontier current (unavailable ago)",
      "Model: GPT-5.3 · active_turn_model",
      "Context: unavailable / unavailable · frontier_runtime / observed",
      "Observed lower bound: >=40% observed, >=1,234,567 estimated tokens",
      "Conditions: no blocking smoke signals",
      "Next action: no action needed",
      "",
    ]);
    expect(JSON.parse(lines.slice(20).join("\n")).kind).toBe("vexa_doctor_snapshot");
  });

  it.each([
    [{}, "PASS · live/live · SELECTED · GPT-5.3 · OWNER OK"],
    [
      { preflight: placeholderDoctorContext(null).preflight, backendPort: { status: "split", actualPort: 41234 } },
      "FAIL · live/live · SELECTED · GPT-5.3 · OWNER UNAVAILABLE · SPLIT :41234≠:8000",
    ],
    [{ preflight: { status: "foreign_process_holds_port" } }, "WATCH · live/live · SELECTED · GPT-5.3 · FOREIGN_PROCESS..."],
  ])("compact line %#", (over, line) => {
    expect(doctorSnapshotCompactLine(snap(over as Partial<BuildDoctorSnapshotArgs>))).toBe(line);
  });

  it("outside the shell says backend-port evidence is unavailable", () => {
    const s = snap({ preflight: placeholderDoctorContext(null).preflight, backendPort: null });
    expect(s.backendPort.headline).toBe("Backend port evidence is unavailable outside the desktop shell.");
    expect(doctorSnapshotCompactLine(s)).toContain("OWNER UNAVAILABLE");
  });

  it.each([
    [Number.NaN, "unavailable"],
    [0.4, "<1s"],
    [59, "59s"],
    [120, "2m"],
    [125, "2m 5s"],
  ])("age %d reads %s", (seconds, text) => {
    expect(formatDoctorAge(seconds)).toBe(text);
  });

  it.each([
    [{ status: "shared", actualPort: 8000, headline: "h" }, ":8000 · SHARED WITH EXTENSION", "ok"],
    [
      { status: "split", actualPort: 41234, expectedPort: 8000, extensionPortOwner: { pid: 77 } },
      "SPLIT · DESKTOP :41234 ≠ EXTENSION :8000 · :8000 held by pid 77",
      "fail",
    ],
    [{ status: "unknown" }, "UNKNOWN", "muted"],
    [null, "UNAVAILABLE", "muted"],
  ])("backend port label %#", (record, label, tone) => {
    expect(backendPortLabel(record)).toMatchObject({ label, tone });
  });
});

describe("App Health rows", () => {
  const rowsOf = (over: Partial<BuildDoctorSnapshotArgs>) => Object.fromEntries(appHealthRows(snap(over)).map((r) => [r.id, `${r.display} [${r.tone}]`]));

  it.each([
    [
      "all well",
      {},
      { healthLevel: "PASS [ok]", healthBackend: "REACHABLE [ok]", healthMode: "live [ok]", healthPage: "SELECTED · FRESH [ok]", healthModel: "GPT-5.3 [ok]" },
    ],
    [
      "backend down",
      { statusReachable: false, statusParsed: false, status: null, statusError: "fetch failed" },
      {
        healthLevel: "FAIL · 1 REASON [critical]",
        healthBackend: "UNREACHABLE [critical]",
        healthMode: "live/unavailable [warning]",
        healthPage: "UNAVAILABLE [muted]",
        healthModel: "UNAVAILABLE [muted]",
      },
    ],
    ["a sandbox answer", { status: status({ mode: "sandbox" }) }, { healthLevel: "WATCH · 1 REASON [warning]", healthMode: "live/sandbox [warning]" }],
    ["a stale page", { status: status({ page: { updated_ts: NOW - 120_000 } }) }, { healthPage: "SELECTED · STALE [warning]" }],
  ])("%s", (_what, over, rows) => {
    expect(rowsOf(over as Partial<BuildDoctorSnapshotArgs>)).toMatchObject(rows);
  });

  it("explains each row", () => {
    const rows = appHealthRows(snap({ statusReachable: false, statusParsed: false, status: null, statusError: "fetch failed" }));
    expect(rows.map((r) => r.title)).toEqual([
      "Reasons: backend status endpoint unreachable. Next action: run the doctor snapshot again after restarting the intended Vexa backend.",
      "Backend status endpoint is unreachable; values below reflect the last attempt, not live truth. API base: http://127.0.0.1:8000. Status error: fetch failed.",
      "Requested mode live does not match effective backend mode unavailable.",
      "No monitored page snapshot is available.",
      "No grounded model evidence is available.",
    ]);
  });
});

describe("the frontend identity marker", () => {
  it("is published once, frozen", () => {
    const target: Record<string, unknown> = {};
    publishFrontendIdentity(target, { source: "ghost_surface_frontend_identity_marker" });
    publishFrontendIdentity(target, { source: "other" });
    expect(target.__VEXA_FRONTEND_IDENTITY).toMatchObject({
      actualAppId: "vexa-monitor",
      actualAppName: "Vexa-Monitor",
      source: "ghost_surface_frontend_identity_marker",
    });
    expect(Object.isFrozen(target.__VEXA_FRONTEND_IDENTITY)).toBe(true);
  });
});
