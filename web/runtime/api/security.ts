// The device Master PIN: its state, a check, and setting or changing it.
import { MODE_HEADER } from "../request-stamp";
import { type ApiAnswer, type ApiClient, postJson, requestJson } from "./client";

export function getPinStatus(client: ApiClient): Promise<ApiAnswer<unknown>> {
  return requestJson(client, "/security/pin/status");
}

export function verifyPin(client: ApiClient, pin: string): Promise<ApiAnswer<unknown>> {
  return postJson(client, "/security/pin/verify", { pin });
}

// The PIN belongs to the device: with `deviceScope` the request is the live
// mode's whatever mode the page is in.
export function setMasterPin(client: ApiClient, change: { pin: string; current_pin?: string }, deviceScope: boolean): Promise<ApiAnswer<unknown>> {
  return postJson(client, "/security/pin", change, deviceScope ? { [MODE_HEADER]: "live" } : {});
}
