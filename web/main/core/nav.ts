// The main window's fixed mode tables (modes, per-mode colours) and its
// local-storage keys. Every storage access falls back to the default when
// storage is missing or throws.
import type { AppMode } from "../../runtime/index";
import { madeOnFirstUse } from "../../runtime/made-on-first-use";

export interface ModeEntry {
  id: AppMode;
  icon: string;
  label: string;
  description: string;
  colour: string;
}

export const MODES: readonly ModeEntry[] = Object.freeze([
  { id: "live", icon: "🟢", label: "LIVE DATA", description: "Normal operation — real API stats", colour: "#10B981" },
  { id: "showcase", icon: "✨", label: "DEMO SHOWCASE", description: "Realistic read-only product fixture", colour: "#A855F7" },
  { id: "sandbox", icon: "🧪", label: "DEMO SANDBOX", description: "Isolated editable experimentation", colour: "#F59E0B" },
]);

export function modeEntry(mode: string): ModeEntry {
  return MODES.find((m) => m.id === mode) ?? MODES[0];
}

export interface ModeVisual {
  label: string;
  dot: string;
  text: string;
  mutedText: string;
  softBackground: string;
  background: string;
  strongBackground: string;
  softBorder: string;
  border: string;
  strongBorder: string;
  shadow: string;
}

const MODE_TEXT: Record<AppMode, [string, string]> = {
  live: ["#ECFDF5", "rgba(236,253,245,0.76)"],
  showcase: ["#FAF5FF", "rgba(250,245,255,0.78)"],
  sandbox: ["#FFFBEB", "rgba(255,251,235,0.8)"],
};

export function modeVisual(mode: string): ModeVisual {
  const entry = modeEntry(mode);
  const [text, mutedText] = MODE_TEXT[entry.id];
  const alpha = (hex: string) => `${entry.colour}${hex}`;
  return {
    label: entry.label,
    dot: entry.colour,
    text,
    mutedText,
    softBackground: alpha("0A"),
    background: alpha("12"),
    strongBackground: alpha("18"),
    softBorder: alpha("20"),
    border: alpha("30"),
    strongBorder: alpha("42"),
    shadow: alpha("18"),
  };
}

export const STORAGE_KEYS = Object.freeze({
  activeNav: "vexa_active_nav",
  dashboardScope: "vexaDashboardScope",
  stripVisible: "vexa_cockpit_strip_visible_v1",
  hudVisible: "vexa_cockpit_hud_visible_v2",
  stripMigrated: "vexa_cockpit_strip_entry_migrated_v1",
  sanitizer: "vexa-sanitizer-v4",
  budgetAlertDismissed: "vexa_budget_alert_dismissed",
  vaultUnlocked: "vexa_vault_authenticated",
  limitEnforcementHintSeen: "vexa_limit_enforcement_hint_seen",
});

export interface KeyValueStore {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

function pageStorage(): KeyValueStore | null {
  try {
    return typeof window === "undefined" ? null : window.localStorage;
  } catch {
    return null;
  }
}

export function readStored(key: string, store: KeyValueStore | null = pageStorage()): string | null {
  try {
    return store?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeStored(key: string, value: string | null, store: KeyValueStore | null = pageStorage()): void {
  try {
    if (value === null) store?.removeItem(key);
    else store?.setItem(key, value);
  } catch {
    // An unwritable store only loses the remembered value.
  }
}

// An unknown stored id is kept: the view area says "Unknown View" until the
// user picks another.
export function initialView(store?: KeyValueStore | null): string {
  const stored = readStored(STORAGE_KEYS.activeNav, store);
  if (stored === null || stored === "") return "dashboard";
  return stored === "settings" ? "control" : stored;
}

// Older builds kept several provider-state copies; keep the newest as the
// live copy once and drop the rest.
export function sanitizeProviderCaches(store: KeyValueStore | null = pageStorage()): boolean {
  try {
    if (!store || store.getItem(STORAGE_KEYS.sanitizer) !== null) return false;
    if (store.getItem("vexa_provider_live") === null) {
      const newest = store.getItem("vexa_provider_state_v4") ?? store.getItem("vexa_provider_state_v3");
      if (newest !== null) store.setItem("vexa_provider_live", newest);
    }
    store.removeItem("vexa_provider_state_v3");
    store.removeItem("vexa_provider_state_v2");
    store.setItem(STORAGE_KEYS.sanitizer, "true");
    return true;
  } catch {
    return false;
  }
}

// Kept formatters: the top bar redraws with every clock tick, and a
// toLocale*String call builds a new formatter each time.
const topBarDay = madeOnFirstUse(() => new Intl.DateTimeFormat("en-US", { month: "short", day: "numeric" }));
const topBarTime = madeOnFirstUse(() => new Intl.DateTimeFormat("en-US", { hour: "2-digit", minute: "2-digit" }));

export function formatTopBarDate(now: Date): string {
  return `${topBarDay().format(now)}, ${topBarTime().format(now)}`;
}
