// The main window's page context as the detached assistant sees it: the
// snapshot record the main window publishes, and the detached page's
// judgement of whether a snapshot is current, stale or missing.
import { isObject, type Json } from "./json";

const lower = (v: unknown): string => (typeof v === "string" ? v.toLowerCase() : "");

export const SNAPSHOT_KEY = "vexa_assistant_context_snapshot_v1";
export const ACTIVE_NAV_KEY = "vexa_active_nav";
export const CONTEXT_CHANNEL = "vexa-assistant-context-sync";
export const FRESH_MS = 15000;
// A clock ahead by more than this is not trusted as a time at all.
export const FUTURE_TOLERANCE_MS = 5000;

export interface AssistantContextSnapshot {
  version: 1;
  source: "main_window";
  current_page: string;
  last_known_page: string;
  app_mode: string;
  updated_at: number;
  visibility_state: string;
  focused: boolean | null;
}

export interface SnapshotInputs {
  currentView: string;
  lastNonAssistantView: string;
  appMode: string;
  now: number;
  visibilityState: string | null;
  focused: boolean | null;
}

export function buildSnapshot(s: SnapshotInputs): AssistantContextSnapshot {
  const current = s.currentView || "dashboard";
  return {
    version: 1,
    source: "main_window",
    current_page: current,
    last_known_page: current === "assistant" ? s.lastNonAssistantView || "dashboard" : current,
    app_mode: s.appMode,
    updated_at: s.now,
    visibility_state: s.visibilityState ?? "unknown",
    focused: s.focused,
  };
}

export type ReadingStatus = "current" | "last_known" | "unknown";

export interface PageContextReading {
  status: ReadingStatus;
  currentPage: string;
  lastKnownPage: string;
  appMode: string;
  stale: boolean;
  updatedAt: number | null;
  ageMs: number | null;
  source: string;
  detail: string;
}

export function readSnapshot(snapshot: unknown, now: number): PageContextReading | null {
  if (!isObject(snapshot)) return null;
  const current = lower(snapshot.current_page);
  const last = lower(snapshot.last_known_page) || current;
  const t = Number(snapshot.updated_at ?? 0);
  const hasTime = Number.isFinite(t) && t > 0 && t <= now + FUTURE_TOLERANCE_MS;
  const age = hasTime ? Math.max(0, now - t) : null;
  const fresh = current !== "" && age !== null && age <= FRESH_MS;
  return {
    status: fresh ? "current" : last !== "" ? "last_known" : "unknown",
    currentPage: fresh ? current : "",
    lastKnownPage: last,
    appMode: lower(snapshot.app_mode),
    stale: !fresh,
    updatedAt: hasTime ? t : null,
    ageMs: age,
    source: typeof snapshot.source === "string" && snapshot.source !== "" ? snapshot.source : "main_window_snapshot",
    detail: fresh ? "fresh main-window snapshot" : hasTime ? "stale main-window snapshot" : "snapshot missing timestamp",
  };
}

export function isOlder(a: PageContextReading, b: PageContextReading | null): boolean {
  if (!b || b.updatedAt === null) return false;
  return a.updatedAt === null || a.updatedAt < b.updatedAt;
}

// Whether b says what a says: the same snapshot time, status, mode, pages
// and shown hint (a stale reading's hint carries its age in seconds).
export function sameReading(a: PageContextReading, b: PageContextReading): boolean {
  return (
    a.updatedAt === b.updatedAt &&
    a.status === b.status &&
    a.stale === b.stale &&
    a.appMode === b.appMode &&
    a.currentPage === b.currentPage &&
    a.lastKnownPage === b.lastKnownPage &&
    a.source === b.source &&
    contextHint(a) === contextHint(b)
  );
}

export const UNKNOWN_READING: PageContextReading = Object.freeze({
  status: "unknown",
  currentPage: "",
  lastKnownPage: "",
  appMode: "",
  stale: true,
  updatedAt: null,
  ageMs: null,
  source: "none",
  detail: "no page context snapshot available",
});

// What local storage alone says: the stored snapshot, else the plain view id
// the main window keeps, else nothing.
export function localReading(snapshotText: string | null, activeNav: string | null, now: number): PageContextReading {
  if (snapshotText !== null) {
    try {
      const reading = readSnapshot(JSON.parse(snapshotText), now);
      if (reading) return reading;
    } catch {
      // An unreadable record falls through to the legacy value.
    }
  }
  const nav = (activeNav ?? "").trim().toLowerCase();
  if (nav !== "")
    return {
      status: "last_known",
      currentPage: "",
      lastKnownPage: nav,
      appMode: "",
      stale: true,
      updatedAt: null,
      ageMs: null,
      source: "legacy_nav_storage",
      detail: "legacy page value has no freshness metadata",
    };
  return { ...UNKNOWN_READING };
}

export function contextStateText(r: PageContextReading): string {
  if (r.status === "current") return "Current";
  if (r.status === "last_known") return r.stale ? "Stale / last-known" : "Last-known";
  return "Unknown";
}

export function contextHint(r: PageContextReading): string {
  if (r.status === "current" || r.ageMs === null) return r.detail;
  return `${r.detail}; age ${Math.round(r.ageMs / 1000)}s`;
}

// The mode the detached page works in: the main window's while its snapshot
// is current, else its own.
export function effectiveMode(r: PageContextReading, ownMode: string): string {
  return r.status === "current" && r.appMode !== "" ? r.appMode : ownMode;
}

export function pageContextPacket(r: PageContextReading, appMode: string): Json {
  return {
    current_page: r.currentPage || null,
    last_known_page: r.lastKnownPage || null,
    current_page_available: r.status === "current" && r.currentPage !== "",
    stale: r.stale,
    status: r.status,
    updated_at: r.updatedAt,
    age_ms: r.ageMs,
    source: r.source,
    detail: r.detail,
    app_mode: appMode,
  };
}

export const readingView = (r: PageContextReading): string => r.currentPage || r.lastKnownPage || "unknown";

const PAGE_NAMES: Readonly<Record<string, string>> = Object.freeze({
  dashboard: "Dashboard",
  billing: "Billing",
  burn: "Burn Rate",
  limits: "Limits",
  control: "Control Center",
  analysis: "Analysis",
  flight_rules: "Flight Rules",
  assistant: "Assistant",
  sandbox: "Sandbox",
  terminal: "Terminal",
  evaluate: "Evaluate",
});

export function pageName(page: string): string {
  if (page === "") return "Unknown";
  return Object.prototype.hasOwnProperty.call(PAGE_NAMES, page) ? PAGE_NAMES[page] : page;
}
