// The backend requests of one live poll and how each answer is read. Every
// failure becomes a value (the fallback body and an error text), so one dead
// endpoint never sinks the whole poll. A 2xx body that is not JSON is its own
// failure here.
import { type ApiAnswer, type ApiClient, apiClient, type FetchFn, watchedClient } from "../../runtime/api/client";
import { getLatestReplay } from "../../runtime/api/history";
import { getNotificationStatus } from "../../runtime/api/notifications";
import { getSettings } from "../../runtime/api/settings";
import { getBurnRate, getSpending, getStats } from "../../runtime/api/stats";
import { getBackgroundStatus } from "../../runtime/api/status";

export type PollRequestName = "stats" | "settings" | "burnRate" | "backgroundStatus" | "spending" | "notifications" | "frontierStats" | "recentReplay";

export interface PollRequest {
  name: PollRequestName;
  label: string;
  read(client: ApiClient, nowMs: number): Promise<ApiAnswer<unknown>>;
  fallback: () => unknown;
}

export const BACKGROUND_STATUS_HEADERS = Object.freeze({
  "X-Vexa-Mode": "live",
  "Cache-Control": "no-cache",
  Pragma: "no-cache",
});

export const POLL_REQUESTS: readonly PollRequest[] = Object.freeze([
  { name: "stats", label: "stats", read: (c) => getStats(c, "live"), fallback: () => ({}) },
  { name: "settings", label: "settings", read: (c) => getSettings(c), fallback: () => ({}) },
  { name: "burnRate", label: "burn rate", read: (c) => getBurnRate(c), fallback: () => null },
  {
    name: "backgroundStatus",
    label: "background status",
    read: (c, nowMs) => getBackgroundStatus(c, { method: "GET", headers: { ...BACKGROUND_STATUS_HEADERS }, cache: "no-store" }, { mode: "live", nowMs }),
    fallback: () => null,
  },
  { name: "spending", label: "spending", read: (c) => getSpending(c, "live"), fallback: () => [] },
  { name: "notifications", label: "notifications", read: (c) => getNotificationStatus(c), fallback: () => null },
  { name: "frontierStats", label: "frontier stats", read: (c) => getStats(c, "frontier"), fallback: () => null },
  { name: "recentReplay", label: "recent replay", read: (c) => getLatestReplay(c), fallback: () => ({ entries: [] }) },
]);

export interface PollAnswer {
  ok: boolean;
  status: number;
  body: unknown;
  error: string | null;
  url: string;
}

export type PollAnswers = Record<PollRequestName, PollAnswer>;

function failure(request: PollRequest, url: string, status: number, error: string): PollAnswer {
  return { ok: false, status, body: request.fallback(), error, url };
}

export async function fetchPollAnswer(request: PollRequest, apiBase: string, nowMs: number, fetchFn?: FetchFn): Promise<PollAnswer> {
  // The answer keeps the URL its request went to, as the route built it.
  let url = apiBase;
  const client = watchedClient(apiClient(apiBase, fetchFn), (sent) => {
    url = sent;
  });
  const answer = await request.read(client, nowMs);
  if (answer.ok && answer.notJson) return failure(request, url, answer.status, `${request.label} JSON parse failed`);
  if (answer.ok) return { ok: true, status: answer.status, body: answer.value, error: null, url };
  return failure(request, url, answer.status, (answer.status === 0 && answer.error) || `${request.label} unavailable`);
}

export async function fetchPollAnswers(apiBase: string, nowMs: number, fetchFn?: FetchFn): Promise<PollAnswers> {
  const answers = await Promise.all(POLL_REQUESTS.map((r) => fetchPollAnswer(r, apiBase, nowMs, fetchFn)));
  return Object.fromEntries(POLL_REQUESTS.map((r, i) => [r.name, answers[i]])) as PollAnswers;
}
