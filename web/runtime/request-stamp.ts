// How a request to the backend is stamped: the API base rule, the origin
// test, the stream-token query and the three headers. Pure (URL and Headers
// only), so the page runtime's fetch bridge stays a thin wrapper over it.
import type { AppMode } from "./app-mode/app-mode";

export const DEFAULT_API_BASE = "http://127.0.0.1:8000";
export const MODE_HEADER = "X-Vexa-Mode";
export const TOKEN_HEADER = "X-Vexa-Local-Token";
export const BUILD_HEADER = "X-Vexa-Client-Build";
export const STREAM_TOKEN_KEY = "vexa_token";

function nonEmptyTrimmed(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const text = value.trim();
  return text === "" ? null : text;
}

// The injected base wins, then the build setting, then the loopback default.
// No slash is added or removed: paths are appended to the base as it stands.
export function resolveApiBase(injected: unknown, buildSetting: unknown): string {
  return nonEmptyTrimmed(injected) ?? nonEmptyTrimmed(buildSetting) ?? DEFAULT_API_BASE;
}

export function tokenFromGlobal(value: unknown): string {
  return typeof value === "string" ? value.trim() : "";
}

function originOf(url: string): string | null {
  try {
    const parsed = new URL(url);
    // Opaque origins ("null") never match anything, not even each other.
    return parsed.origin === "null" ? null : parsed.origin;
  } catch {
    return null;
  }
}

export function sameOrigin(url: string, base: string): boolean {
  const a = originOf(url);
  return a !== null && a === originOf(base);
}

export function appendStreamToken(url: string, token: string): string {
  if (token === "") return url;
  return `${url}${url.includes("?") ? "&" : "?"}${STREAM_TOKEN_KEY}=${encodeURIComponent(token)}`;
}

export interface StampValues {
  mode: AppMode;
  token: string;
  buildId: string | null;
}

// Adds each header only where the caller did not set it (Headers compares
// names without regard to case), so an explicit mode always wins.
export function stampHeaders(headers: Headers, values: StampValues): Headers {
  if (!headers.has(MODE_HEADER)) headers.set(MODE_HEADER, values.mode);
  if (values.token !== "" && !headers.has(TOKEN_HEADER)) headers.set(TOKEN_HEADER, values.token);
  if (values.buildId && !headers.has(BUILD_HEADER)) headers.set(BUILD_HEADER, values.buildId);
  return headers;
}

// Request headers first, then the call's own options over them.
export function mergeRequestHeaders(requestHeaders: HeadersInit | undefined, initHeaders: HeadersInit | undefined): Headers {
  const merged = new Headers(requestHeaders);
  if (initHeaders !== undefined) new Headers(initHeaders).forEach((value, name) => merged.set(name, value));
  return merged;
}
