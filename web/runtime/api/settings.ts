// The settings record: read in one mode, written with the mode it belongs to.
import { MODE_HEADER } from "../request-stamp";
import { type ApiAnswer, type ApiClient, postJson, requestJson } from "./client";

// Without headers the request carries the page's own mode (the bridge stamps it).
export function getSettings(client: ApiClient, init?: RequestInit): Promise<ApiAnswer<unknown>> {
  return requestJson(client, "/settings", init);
}

// Without a mode the write goes to the page's own mode's record.
export function saveSettings(client: ApiClient, record: unknown, mode?: string): Promise<ApiAnswer<unknown>> {
  return postJson(client, "/settings", record, mode === undefined ? {} : { [MODE_HEADER]: mode });
}
