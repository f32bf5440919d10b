// The HALO gauge options, their families, and the stored HALO preference
// record as this page reads and writes it. The window's position and size
// belong to the shell: the page hands back what it loaded, untouched.
import { objectOrNull } from "../../runtime/json";
import type { JsonObject } from "../../runtime/index";

export type HaloFamily = "global" | "project" | "context" | "system";
export type HaloOption =
  "budgetPressure" | "budgetRemaining" | "budgetUsed" | "projectPressure" | "projectRemaining" | "projectSpend" | "contextPressure" | "defcon";

export interface HaloGaugeSlot {
  family: string;
  option: HaloOption;
}

export interface HaloOptionMeta {
  id: HaloOption;
  label: string;
  short: string;
}

export interface HaloFamilyMeta {
  id: HaloFamily;
  label: string;
  options: readonly HaloOptionMeta[];
}

export const HALO_FAMILIES: readonly HaloFamilyMeta[] = Object.freeze([
  {
    id: "global",
    label: "GLOBAL",
    options: [
      { id: "budgetPressure", label: "BUDGET PRESSURE", short: "BUDGET" },
      { id: "budgetRemaining", label: "BUDGET REMAINING", short: "REMAINING" },
      { id: "budgetUsed", label: "BUDGET USED", short: "USED" },
    ],
  },
  {
    id: "project",
    label: "PROJECT",
    options: [
      { id: "projectPressure", label: "PROJECT PRESSURE", short: "PROJECT" },
      { id: "projectRemaining", label: "PROJECT REMAINING", short: "PROJ REM" },
      { id: "projectSpend", label: "PROJECT SPEND", short: "PROJ $" },
    ],
  },
  { id: "context", label: "CONTEXT", options: [{ id: "contextPressure", label: "CONTEXT PRESSURE", short: "CONTEXT" }] },
  { id: "system", label: "SYSTEM", options: [{ id: "defcon", label: "DEFCON", short: "DEFCON" }] },
]);

const OPTIONS = new Map<string, { meta: HaloOptionMeta; family: HaloFamily }>(
  HALO_FAMILIES.flatMap((f) => f.options.map((o) => [o.id, { meta: o, family: f.id }] as const)),
);

export function isHaloOption(value: unknown): value is HaloOption {
  return typeof value === "string" && OPTIONS.has(value);
}

export function resolveHaloOption(value: unknown): HaloOption {
  return isHaloOption(value) ? value : "budgetPressure";
}

export function haloOptionMeta(option: HaloOption): HaloOptionMeta {
  return OPTIONS.get(option)!.meta;
}

export function familyOfOption(option: unknown): HaloFamily {
  return OPTIONS.get(typeof option === "string" ? option : "")?.family ?? "global";
}

export const DEFAULT_HALO_SLOTS: readonly HaloGaugeSlot[] = Object.freeze([
  { family: "global", option: "budgetPressure" },
  { family: "project", option: "projectPressure" },
  { family: "system", option: "defcon" },
]);

export interface HaloSelection {
  gaugeCount: 1 | 2 | 3;
  gauges: HaloGaugeSlot[];
}

export interface LoadedHaloPrefs extends HaloSelection {
  // The shell's own members, kept as loaded so a save never moves the window.
  position: JsonObject | null;
  size: JsonObject | null;
}

export function defaultHaloSelection(): HaloSelection {
  return { gaugeCount: 1, gauges: DEFAULT_HALO_SLOTS.map((slot) => ({ ...slot })) };
}

export function clampGaugeCount(value: unknown): 1 | 2 | 3 {
  if (typeof value !== "number" || !Number.isFinite(value)) return 1;
  return Math.min(3, Math.max(1, Math.round(value))) as 1 | 2 | 3;
}

function padded(slots: HaloGaugeSlot[]): HaloGaugeSlot[] {
  return DEFAULT_HALO_SLOTS.map((fallback, i) => slots[i] ?? { ...fallback });
}

// The stored record applied over the defaults: known options only, three
// slots always, a gauge count of 1 to 3.
export function applyHaloPrefs(answer: unknown): LoadedHaloPrefs {
  const record = objectOrNull(answer);
  const shellMembers = { position: objectOrNull(record?.position), size: objectOrNull(record?.size) };
  if (!record) return { ...defaultHaloSelection(), ...shellMembers };
  if (Array.isArray(record.gauges) && record.gauges.length > 0) {
    const slots: HaloGaugeSlot[] = [];
    for (const entry of record.gauges) {
      const e = objectOrNull(entry);
      if (!e || !isHaloOption(e.option)) continue;
      const family = typeof e.family === "string" && e.family.trim() !== "" ? e.family : familyOfOption(e.option);
      slots.push({ family, option: e.option });
    }
    const gauges = slots.length > 0 ? padded(slots.slice(0, 3)) : defaultHaloSelection().gauges;
    return { gaugeCount: clampGaugeCount(record.gaugeCount), gauges, ...shellMembers };
  }
  if (isHaloOption(record.gaugeBinding)) {
    const gauges = padded([{ family: familyOfOption(record.gaugeBinding), option: record.gaugeBinding }]);
    return { gaugeCount: 1, gauges, ...shellMembers };
  }
  return { ...defaultHaloSelection(), ...shellMembers };
}

// What a gauge change saves: the selection, with the shell's position and
// size exactly as loaded (left out when none was loaded, so the shell keeps
// its own).
export function haloSavePayload(selection: HaloSelection, loaded: Pick<LoadedHaloPrefs, "position" | "size">): JsonObject {
  const prefs: JsonObject = {
    gaugeCount: selection.gaugeCount,
    gauges: selection.gauges.slice(0, 3).map((slot) => ({ family: slot.family, option: slot.option })),
  };
  if (loaded.position) prefs.position = loaded.position;
  if (loaded.size) prefs.size = loaded.size;
  return prefs;
}
