// The steps that get Live data flowing, each marked done only from what the
// service reports: a stored key, a metered request, an armed budget, a
// browser extension heartbeat, an agent's local session files.
import { PROXY_CAPTURE } from "../../runtime/catalog/index";
import { asObject as obj } from "../limits/policy/json";

export interface SetupStep {
  id: string;
  title: string;
  detail: string;
  done: boolean;
  action?: { label: string; nav: string };
  snippet?: string;
  howTo?: string[];
}

export interface SetupProgress {
  done: number;
  total: number;
  complete: boolean;
}

// The local storage key the main window keeps the checklist's HIDE under.
export const LIVE_SETUP_DISMISSED_KEY = "vexa_live_setup_dismissed_v1";

function anyConfigured(records: unknown): boolean {
  const list = Array.isArray(records) ? records : Object.values(obj(records));
  return list.some((r) => obj(r).configured === true);
}

function agentTracked(agentUsage: unknown): boolean {
  return Object.values(obj(agentUsage)).some((entry) => {
    const e = obj(entry);
    const status = e.telemetryStatus ?? e.status;
    if (typeof status !== "string") return false;
    const word = status.trim().toLowerCase();
    return word !== "" && word !== "unavailable" && word !== "unknown" && word !== "error";
  });
}

// The snippet names the address this run's service answers on.
export function proxySnippet(apiBase: string, provider = "openai"): string {
  const path = PROXY_CAPTURE[provider]?.proxyBasePath ?? `/proxy/${provider}`;
  return `base_url="${apiBase.replace(/\/+$/, "")}${path}"`;
}

export function liveSetupSteps(
  backgroundStatus: unknown,
  totalLiveRequests: number,
  budgetLimit: number,
  budgetEnforcementEnabled: boolean,
  agentUsage: unknown,
  apiBase: string,
): SetupStep[] {
  const status = obj(backgroundStatus);
  const frontier = obj(status.frontier);
  const heard = frontier.connected === true || Boolean(frontier.last_heartbeat_at) || Boolean(frontier.last_signal_at);
  return [
    {
      id: "key",
      title: "Save a provider API key",
      detail: "Stored in the local vault; it never leaves this machine.",
      done: anyConfigured(obj(status.assistant).provider_auth) || anyConfigured(obj(status.api).providers),
      action: { label: "ADD KEY", nav: "providers" },
    },
    {
      id: "proxy",
      title: "Point an app or agent at Vexa",
      detail: "Swap the base URL and every request is metered, priced and enforceable.",
      done: totalLiveRequests > 0,
      snippet: proxySnippet(apiBase),
    },
    {
      id: "extension",
      title: "Connect the browser extension",
      detail: "Tracks ChatGPT, Claude and Gemini: the model you're on, usage and limit resets.",
      done: heard,
      howTo: [
        "Open your browser's extensions page and switch on Developer mode.",
        "Load unpacked → select the Vexa-Tracker-Extension-DOM-Phase1 folder.",
        "Open ChatGPT, Claude or Gemini; this turns green on the first heartbeat.",
      ],
    },
    {
      id: "budget",
      title: "Arm a monthly budget",
      detail: "Vexa blocks proxied calls at the limit, so a runaway loop can't drain your card.",
      done: budgetLimit > 0 && budgetEnforcementEnabled,
      action: { label: "SET LIMIT", nav: "limits" },
    },
    {
      id: "agents",
      title: "Track Codex & Claude Code limits",
      detail: "Detected automatically from their local session files once you use them.",
      done: agentTracked(agentUsage),
    },
  ];
}

export function setupProgress(steps: readonly SetupStep[]): SetupProgress {
  const done = steps.filter((s) => s.done).length;
  return { done, total: steps.length, complete: done === steps.length };
}

export function showLiveSetup(appMode: string, steps: readonly SetupStep[], dismissed: boolean, hydrated: boolean): boolean {
  return appMode === "live" && !dismissed && hydrated && !setupProgress(steps).complete;
}
