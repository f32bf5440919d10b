// The page's client of the device Master PIN and of the kill-switch settings.
// Only the service decides whether a PIN is right; the page checks its form,
// sends it with the request it guards, and never stores it.
import { numberOr, objectOrNull } from "../../runtime/json";
import { API_BASE, type ApiAnswer, apiClient, getPinStatus, saveSettings, setMasterPin, verifyPin } from "../../runtime/index";

export type SecurityStatus = "ok" | "invalid" | "unauthorized" | "incorrect" | "not_set" | "locked" | "offline" | "error";

export interface SecurityRequestResult {
  ok: boolean;
  status: SecurityStatus;
  message: string;
}

export interface PinStatusResult {
  ok: boolean;
  status: SecurityStatus;
  pinSet: boolean | null;
  lockedSeconds: number;
}

export const SECURITY_MESSAGES: Readonly<Record<Exclude<SecurityStatus, "ok">, string>> = Object.freeze({
  invalid: "Master PIN must be exactly 4 digits.",
  unauthorized: "This window is not authorized to talk to Vexa's local service.",
  incorrect: "Incorrect Master PIN.",
  not_set: "No Master PIN is set yet.",
  locked: "Too many incorrect attempts. Try again shortly.",
  offline: "Vexa's local service is not reachable.",
  error: "The PIN could not be checked.",
});

const STATUS_BY_CODE: Record<number, SecurityStatus> = { 400: "invalid", 401: "unauthorized", 403: "incorrect", 409: "not_set", 429: "locked" };

export function isValidPin(pin: string): boolean {
  return /^\d{4}$/.test(pin);
}

export function statusFromCode(code: number): SecurityStatus {
  if (code >= 200 && code < 300) return "ok";
  return STATUS_BY_CODE[code] ?? "error";
}

function detailText(body: unknown): string {
  const detail = objectOrNull(body)?.detail;
  return typeof detail === "string" && detail !== "" ? detail : "";
}

// The result of an answered request: its code and its parsed body (or null).
export function securityResult(code: number, body: unknown): SecurityRequestResult {
  const status = statusFromCode(code);
  if (status === "ok") return { ok: true, status, message: "" };
  return { ok: false, status, message: detailText(body) || SECURITY_MESSAGES[status] };
}

export const OFFLINE_RESULT: Readonly<SecurityRequestResult> = Object.freeze({
  ok: false,
  status: "offline",
  message: SECURITY_MESSAGES.offline,
});

// An answer as a result: nothing came back is offline, else its code and body.
function resultOf(answer: ApiAnswer<unknown>): SecurityRequestResult {
  if (answer.ok) return securityResult(answer.status, answer.value);
  return answer.status === 0 ? { ...OFFLINE_RESULT } : securityResult(answer.status, answer.body ?? null);
}

export interface SecurityClient {
  // A settings change the service guards (a kill switch); the page's own mode's record.
  saveSettings(record: Record<string, unknown>): Promise<SecurityRequestResult>;
  fetchPinStatus(): Promise<PinStatusResult>;
  verifyPin(pin: string): Promise<SecurityRequestResult>;
  saveMasterPin(pin: string, currentPin: string | null, deviceScope: boolean): Promise<SecurityRequestResult>;
  setKillSwitch(active: boolean, pin: string | null): Promise<SecurityRequestResult>;
  verifyPinForAction(pin: string): Promise<SecurityRequestResult | null>;
}

export function securityClient(base: string = API_BASE, fetchImpl?: typeof fetch): SecurityClient {
  const api = apiClient(base, fetchImpl);
  const client: SecurityClient = {
    saveSettings: async (record) => resultOf(await saveSettings(api, record)),
    async fetchPinStatus() {
      const answer = await getPinStatus(api);
      if (!answer.ok) return { ok: false, status: answer.status === 0 ? "offline" : statusFromCode(answer.status), pinSet: null, lockedSeconds: 0 };
      const body = objectOrNull(answer.value);
      return { ok: true, status: "ok", pinSet: Boolean(body?.pin_set), lockedSeconds: Math.floor(numberOr(body?.locked_seconds, 0)) };
    },
    verifyPin: async (pin) => resultOf(await verifyPin(api, String(pin))),
    async saveMasterPin(pin, currentPin, deviceScope) {
      if (!isValidPin(pin)) return { ok: false, status: "invalid", message: SECURITY_MESSAGES.invalid };
      const body: { pin: string; current_pin?: string } = { pin };
      if (currentPin) body.current_pin = currentPin;
      // The PIN belongs to the device, so creating it must not depend on the page's demo mode.
      return resultOf(await setMasterPin(api, body, deviceScope));
    },
    async setKillSwitch(active, pin) {
      const body: Record<string, unknown> = { kill_switch_active: active };
      if (pin) body.pin = pin;
      return client.saveSettings(body);
    },
    async verifyPinForAction(pin) {
      const result = await client.verifyPin(pin);
      return result.ok || result.status === "not_set" ? null : result;
    },
  };
  return client;
}
