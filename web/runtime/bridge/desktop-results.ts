// The record answers of the notification, background-monitoring and autostart
// wrappers: callers show a status, so these never reject and always have this
// shape. Pure mapping of the shell's reply (or rejection text) to the record.
import { isObject } from "../json";

export interface DesktopResult {
  ok: boolean;
  status: string;
  detail: string;
}

export interface AutostartResult {
  ok: boolean;
  status: string;
  enabled: boolean;
  detail: string;
}

export interface WindowVisibility {
  available: boolean;
  visible: boolean | null;
  source: string;
  detail?: string;
}

const NOT_DESKTOP = "unavailable_not_desktop";

export const NOTIFICATION_NOT_DESKTOP: DesktopResult = Object.freeze({
  ok: false,
  status: NOT_DESKTOP,
  detail: "Native desktop notifications require the Vexa desktop shell; browser and dev runs skip them safely.",
});

export const NOTIFICATION_EMPTY_TITLE: DesktopResult = Object.freeze({
  ok: false,
  status: "invalid_payload",
  detail: "Native desktop notification requires a non-empty title.",
});

export const BACKGROUND_NOT_DESKTOP: DesktopResult = Object.freeze({
  ok: false,
  status: NOT_DESKTOP,
  detail: "Background monitoring lifecycle requires the Vexa desktop shell.",
});

export const AUTOSTART_NOT_DESKTOP: AutostartResult = Object.freeze({
  ok: false,
  status: NOT_DESKTOP,
  enabled: false,
  detail: "Autostart requires the Vexa desktop shell.",
});

export const VISIBILITY_NOT_DESKTOP: WindowVisibility = Object.freeze({ available: false, visible: null, source: NOT_DESKTOP });
export const VISIBILITY_FROM_WINDOW = "desktop_current_window";
export const VISIBILITY_QUERY_FAILED = "desktop_window_query_failed";

function text(value: unknown): string {
  return value === undefined || value === null ? "" : String(value);
}

export function notificationResult(reply: unknown): DesktopResult {
  if (isObject(reply) && typeof reply.status === "string") {
    return { ok: Boolean(reply.ok), status: reply.status, detail: text(reply.detail) };
  }
  return { ok: false, status: "native_error", detail: "Native desktop notification command returned an unexpected result shape." };
}

export function notificationFailure(error: string): DesktopResult {
  return { ok: false, status: "native_error", detail: `Native desktop notification failed: ${error}` };
}

export const BACKGROUND_APPLIED: DesktopResult = Object.freeze({ ok: true, status: "applied", detail: "" });

export function backgroundFailure(error: string): DesktopResult {
  return { ok: false, status: "native_error", detail: `Background monitoring update failed: ${error}` };
}

export type AutostartAction = "read" | "write";

const AUTOSTART_TEXTS: Record<AutostartAction, { okStatus: string; fallback: string; failurePrefix: string }> = {
  read: { okStatus: "read", fallback: "autostart_unavailable", failurePrefix: "Autostart state read failed: " },
  write: { okStatus: "applied", fallback: "autostart_error", failurePrefix: "Autostart update failed: " },
};

export function autostartResult(action: AutostartAction, reply: unknown): AutostartResult {
  const texts = AUTOSTART_TEXTS[action];
  if (!isObject(reply)) return { ok: false, status: texts.fallback, enabled: false, detail: "Unexpected autostart result shape." };
  const ok = Boolean(reply.ok);
  const status = ok ? texts.okStatus : typeof reply.status === "string" && reply.status !== "" ? reply.status : texts.fallback;
  return { ok, status, enabled: Boolean(reply.enabled), detail: text(reply.detail) };
}

export function autostartFailure(action: AutostartAction, error: string): AutostartResult {
  const texts = AUTOSTART_TEXTS[action];
  return { ok: false, status: texts.fallback, enabled: false, detail: `${texts.failurePrefix}${error}` };
}
