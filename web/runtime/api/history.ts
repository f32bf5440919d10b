// The recent-history routes. Their readers take the Response itself (the
// body of a failure carries the message shown), so these answer with it.
import { MODE_HEADER } from "../request-stamp";
import { type ApiClient, send } from "./client";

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
