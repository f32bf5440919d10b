// The three app modes, their normaliser and their presentation. Pure: no
// storage, no DOM, so every page and test shares one definition.
import { asciiLowerCase, trimUnicodeWhitespace } from "../text/text-rules";

export type AppMode = "live" | "showcase" | "sandbox";

export const APP_MODES: readonly AppMode[] = Object.freeze(["live", "showcase", "sandbox"]);
export const APP_MODE_STORAGE_KEY = "vexa_app_mode";
export const APP_MODE_CHANGE_EVENT = "vexa-cockpit-mode-change";

export interface AppModeMeta {
  label: string;
  dot: string;
  accent: string;
  background: string;
  border: string;
  note: string;
}

export const APP_MODE_META: Readonly<Record<AppMode, Readonly<AppModeMeta>>> = Object.freeze({
  live: Object.freeze({
    label: "LIVE",
    dot: "#10B981",
    accent: "#6EE7B7",
    background: "rgba(16,185,129,0.08)",
    border: "rgba(16,185,129,0.20)",
    note: "Authoritative API / Zodovira telemetry is active.",
  }),
  showcase: Object.freeze({
    label: "SHOWCASE",
    dot: "#A855F7",
    accent: "#D8B4FE",
    background: "rgba(168,85,247,0.10)",
    border: "rgba(168,85,247,0.24)",
    note: "Curated showcase telemetry stays isolated from live telemetry and remains read-only in the detached cockpit.",
  }),
  sandbox: Object.freeze({
    label: "SANDBOX",
    dot: "#F59E0B",
    accent: "#FCD34D",
    background: "rgba(245,158,11,0.10)",
    border: "rgba(245,158,11,0.24)",
    note: "Sandbox telemetry stays isolated from live telemetry and remains read-only in the detached cockpit.",
  }),
});

// The shell's rule: Unicode white space trimmed, ASCII lower-cased.
export function normalizeAppMode(value: unknown): AppMode {
  if (value === null || value === undefined) return "live";
  const text = asciiLowerCase(trimUnicodeWhitespace(String(value)));
  return text === "showcase" || text === "sandbox" ? text : "live";
}

// Unknown keys read as the live record; callers that want another fallback
// look the table up themselves.
export function appModeMeta(mode: unknown): Readonly<AppModeMeta> {
  const key = typeof mode === "string" ? mode : "";
  return Object.prototype.hasOwnProperty.call(APP_MODE_META, key) ? APP_MODE_META[key as AppMode] : APP_MODE_META.live;
}
