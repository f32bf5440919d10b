// The background status: collectors, capture, context pressure.
import { type ApiAnswer, type ApiClient, requestJson } from "./client";

// A read for one mode as of a moment: the stamp keeps any cache on the way
// from answering with an older status.
export interface StatusMoment {
  mode: string;
  nowMs: number;
}

export function backgroundStatusPath(moment?: StatusMoment): string {
  return moment ? `/background/status?mode=${encodeURIComponent(moment.mode)}&_vexa_ctx_ts=${moment.nowMs}` : "/background/status";
}

export function getBackgroundStatus(client: ApiClient, init?: RequestInit, moment?: StatusMoment): Promise<ApiAnswer<unknown>> {
  return requestJson(client, backgroundStatusPath(moment), init);
}
