// The coding agents' usage windows and the monitored page's pin.
import { MODE_HEADER } from "../request-stamp";
import { type ApiAnswer, type ApiClient, requestJson } from "./client";

export function getAgentUsage(client: ApiClient): Promise<ApiAnswer<unknown>> {
  return requestJson(client, "/agents/usage", { cache: "no-store" });
}

export interface PagePinChange {
  mode: string;
  action: "pin_current" | "unpin";
  page_id: string | null;
}

export function changePagePin(client: ApiClient, change: PagePinChange): Promise<ApiAnswer<unknown>> {
  return requestJson(client, "/page/pin", {
    method: "POST",
    cache: "no-store",
    headers: { "Content-Type": "application/json", [MODE_HEADER]: change.mode, "Cache-Control": "no-cache", Pragma: "no-cache" },
    body: JSON.stringify(change),
  });
}
