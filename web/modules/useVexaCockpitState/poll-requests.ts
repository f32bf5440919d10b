// The backend requests of one live poll and how each answer is read. Every
// failure becomes a value (the fallback body and an error text), so one dead
// endpoint never sinks the whole poll. The poll reads each Response itself: a
// 2xx body that is not JSON is its own failure here.
import { apiClient, send } from "../../runtime/api/client";
import { backgroundStatusPath } from "../../runtime/api/status";

export type PollRequestName = "stats" | "settings" | "burnRate" | "backgroundStatus" | "spending" | "notifications" | "frontierStats" | "recentReplay";

export interface PollRequest {
  name: PollRequestName;
  label: string;
  path: string;
  fallback: () => unknown;
}

export const POLL_REQUESTS: readonly PollRequest[] = Object.freeze([
  { name: "stats", label: "stats", path: "/stats?source=live", fallback: () => ({}) },
  { name: "settings", label: "settings", path: "/settings", fallback: () => ({}) },
  { name: "burnRate", label: "burn rate", path: "/stats/burn_rate?source=live", fallback: () => null },
  { name: "backgroundStatus", label: "background status", path: "/background/status", fallback: () => null },
  { name: "spending", label: "spending", path: "/stats/spending?source=live", fallback: () => [] },
  { name: "notifications", label: "notifications", path: "/notifications/status", fallback: () => null },
  { name: "frontierStats", label: "frontier stats", path: "/stats?source=frontier", fallback: () => null },
  { name: "recentReplay", label: "recent replay", path: "/replay/recent?count=1", fallback: () => ({ entries: [] }) },
]);

export const BACKGROUND_STATUS_HEADERS = Object.freeze({
  "X-Vexa-Mode": "live",
  "Cache-Control": "no-cache",
  Pragma: "no-cache",
});

export interface PollAnswer {
  ok: boolean;
  status: number;
  body: unknown;
  error: string | null;
  url: string;
}

export type PollAnswers = Record<PollRequestName, PollAnswer>;

function requestPath(request: PollRequest, nowMs: number): string {
  return request.name === "backgroundStatus" ? backgroundStatusPath({ mode: "live", nowMs }) : request.path;
}

function failure(request: PollRequest, url: string, status: number, error: string): PollAnswer {
  return { ok: false, status, body: request.fallback(), error, url };
}

export async function fetchPollAnswer(request: PollRequest, apiBase: string, nowMs: number, fetchFn?: typeof fetch): Promise<PollAnswer> {
  const path = requestPath(request, nowMs);
  const url = `${apiBase}${path}`;
  const init: RequestInit =
    request.name === "backgroundStatus" ? { method: "GET", headers: { ...BACKGROUND_STATUS_HEADERS }, cache: "no-store" } : { method: "GET" };
  let response: Response;
  try {
    response = await send(apiClient(apiBase, fetchFn), path, init);
  } catch (error) {
    const message = error instanceof Error ? error.message : typeof error === "string" ? error : "";
    return failure(request, url, 0, message || `${request.label} unavailable`);
  }
  if (!response.ok) return failure(request, url, response.status, `${request.label} unavailable`);
  try {
    return { ok: true, status: response.status, body: await response.json(), error: null, url };
  } catch {
    return failure(request, url, response.status, `${request.label} JSON parse failed`);
  }
}

export async function fetchPollAnswers(apiBase: string, nowMs: number, fetchFn?: typeof fetch): Promise<PollAnswers> {
  const answers = await Promise.all(POLL_REQUESTS.map((r) => fetchPollAnswer(r, apiBase, nowMs, fetchFn)));
  return Object.fromEntries(POLL_REQUESTS.map((r, i) => [r.name, answers[i]])) as PollAnswers;
}
