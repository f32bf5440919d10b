// The demo data engine's entry points: the payload of the current demo mode
// and the sandbox override store the main window's sandbox editor writes.
// The engine's state (chat-page simulation, API runtimes, remembered limit
// refresh times) lives in one record per page; tests make their own with a
// fake storage.
import type { JsonObject as Json } from "../../../../runtime/json";
import { applyApiActivity, type ApiActivityMemory } from "./api-activity";
import type { ApiRuntime } from "./api-runtime";
import { buildSandboxPayload, buildShowcasePayload } from "./demo-payload";
import type { DemoScenario } from "./demo-scenarios";
import { copyJson, isRecord, pageStorage, readJson, type DemoStorage } from "./demo-storage";
import { advanceFrontierSim, loadFrontierSim, saveFrontierSim, type FrontierSimState } from "./frontier-sim";
import type { FrontierLimitMemory } from "./frontier-limits";
import { normalizeSandboxState, sandboxRuntimeKey } from "./sandbox-state";

export const SANDBOX_OVERRIDES_KEY = "vexa_sandbox_overrides";
export const PROVIDER_STATE_KEYS = { showcase: ["vexa_provider_showcase"], sandbox: ["vexa_provider_sandbox", "vexa_provider_showcase"] } as const;

export interface DemoEngine {
  storage: DemoStorage | null;
  frontier: FrontierSimState | null;
  api: ApiActivityMemory;
  limitMemory: FrontierLimitMemory;
  // Overrides written in this page, served from memory so a failed storage
  // write does not lose them.
  overrides: Json | null;
}

export function createDemoEngine(storage: DemoStorage | null = pageStorage()): DemoEngine {
  return { storage, frontier: null, api: { runtimes: new Map<string, ApiRuntime>() }, limitMemory: new Map(), overrides: null };
}

let pageEngine: DemoEngine | null = null;

function engineOfPage(): DemoEngine {
  pageEngine ??= createDemoEngine();
  return pageEngine;
}

export function readSandboxOverrides(engine: DemoEngine = engineOfPage()): Json {
  if (engine.overrides) return copyJson(engine.overrides);
  const stored = readJson(engine.storage, SANDBOX_OVERRIDES_KEY);
  return isRecord(stored) ? copyJson(stored) : {};
}

export function writeSandboxOverrides(value: Json | null, engine: DemoEngine = engineOfPage()): void {
  engine.overrides = value === null ? null : copyJson(value);
  try {
    if (!engine.storage) return;
    if (value === null) engine.storage.removeItem(SANDBOX_OVERRIDES_KEY);
    else engine.storage.setItem(SANDBOX_OVERRIDES_KEY, JSON.stringify(value));
  } catch {
    // Storage full or blocked: the in-memory copy still serves this page.
  }
}

// The caller's projects when it has any, else those of the mode's stored
// provider state.
function projectsFor(engine: DemoEngine, mode: "showcase" | "sandbox", given: unknown): Record<string, unknown> {
  if (isRecord(given) && Object.keys(given).length > 0) return given;
  for (const key of PROVIDER_STATE_KEYS[mode]) {
    const state = readJson(engine.storage, key);
    if (isRecord(state) && isRecord(state.projects)) return state.projects;
  }
  return {};
}

export interface DemoPayloadRequest {
  appMode: unknown;
  sandboxState?: Json | null;
  projects?: Record<string, unknown> | null;
  nowMs?: number;
}

export function buildDemoPayloadWith(engine: DemoEngine, request: DemoPayloadRequest): Json | null {
  const nowMs = request.nowMs ?? Date.now();
  if (request.appMode === "showcase") {
    engine.frontier ??= loadFrontierSim(engine.storage, nowMs);
    const frontier = advanceFrontierSim(engine.frontier, nowMs);
    saveFrontierSim(engine.storage, engine.frontier);
    const payload = buildShowcasePayload(nowMs, { frontier, limitMemory: engine.limitMemory });
    return applyApiActivity(engine.api, engine.storage, {
      key: "showcase",
      mode: "showcase",
      payload,
      scenario: payload.scenarioContract as DemoScenario,
      sandboxState: null,
      projects: projectsFor(engine, "showcase", request.projects),
      nowMs,
    });
  }
  if (request.appMode === "sandbox") {
    const overrides = request.sandboxState ?? readSandboxOverrides(engine);
    const state = normalizeSandboxState(overrides);
    const payload = buildSandboxPayload(overrides, nowMs, { limitMemory: engine.limitMemory });
    return applyApiActivity(engine.api, engine.storage, {
      key: sandboxRuntimeKey(state),
      mode: "sandbox",
      payload,
      scenario: state,
      sandboxState: state,
      projects: projectsFor(engine, "sandbox", request.projects),
      nowMs,
    });
  }
  return null;
}

// "showcase" and "sandbox" give a payload, any other mode null. Sandbox plays
// the given state, else the stored overrides. The third argument may still
// be the time, as in earlier callers.
export function buildDemoPayload(
  appMode: unknown,
  sandboxState?: Json | null,
  projects?: Record<string, unknown> | number | null,
  nowMs?: number,
): Json | null {
  const time = typeof projects === "number" ? projects : nowMs;
  return buildDemoPayloadWith(engineOfPage(), {
    appMode,
    sandboxState,
    projects: typeof projects === "number" ? null : projects,
    nowMs: time,
  });
}

export const DEFAULT_PLAN_TRACKERS = Object.freeze({
  anthropic: { preset: "claude_max", tokens: 0, startDate: "2026-03-01" },
  openai: { preset: "chatgpt_plus", tokens: 0, startDate: "2026-03-01" },
  google: { preset: "gemini_adv", tokens: 0, startDate: "2026-03-01" },
});
