// The recent-history routes. The views' readers take the Response itself
// (the body of a failure carries the message shown), so those answer with it.
import { MODE_HEADER } from "../request-stamp";
import { type ApiAnswer, type ApiClient, requestJson, send } from "./client";

// The newest replay entry alone, for a poll that shows only the latest call.
export function getLatestReplay(client: ApiClient): Promise<ApiAnswer<unknown>> {
  return requestJson(client, "/replay/recent?count=1");
}

// Replay history is the live record in every mode.
export function getReplayRecent(client: ApiClient): Promise<Response> {
  return send(client, "/replay/recent?count=80", { headers: { [MODE_HEADER]: "live" } });
}

export function terminalRecentPath(appMode: unknown): string {
  return `/terminal/recent?count=80&mode=${encodeURIComponent(String(appMode ?? "live").toLowerCase())}`;
}

export function getTerminalRecent(client: ApiClient, appMode: unknown): Promise<Response> {
  return send(client, terminalRecentPath(appMode));
}
