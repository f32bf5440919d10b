// The DEFCON panel's rules: the level table and bar, the cutoff slider's
// geometry, the PIN dialog's form and the protocols dialog's provider list.
// The level itself comes from the service (Live) or the demo engine.
import { PROVIDER_META } from "../../../runtime/index";
import { numberOr, objectOrNull, isFiniteNumber } from "../../../runtime/json";
import { groupedNumber } from "../../../modules/useCockpitProjectScope/index";

export interface DefconLevel {
  level: 1 | 2 | 3 | 4 | 5;
  label: string;
  color: string;
  background: string;
  glow: string;
  description: string;
  flashes: boolean;
}

const LEVELS: readonly DefconLevel[] = [
  {
    level: 1,
    label: "DEFCON 1",
    color: "#EF4444",
    background: "rgba(239,68,68,0.08)",
    glow: "#EF444480",
    description: "CRITICAL BURN — EMERGENCY CUTOFF RECOMMENDED",
    flashes: true,
  },
  {
    level: 2,
    label: "DEFCON 2",
    color: "#F97316",
    background: "rgba(249,115,22,0.06)",
    glow: "#F9731650",
    description: "SEVERE — Approaching rate limit threshold",
    flashes: false,
  },
  {
    level: 3,
    label: "DEFCON 3",
    color: "#F59E0B",
    background: "rgba(245,158,11,0.05)",
    glow: "#F59E0B40",
    description: "ELEVATED — Above-average burn velocity",
    flashes: false,
  },
  {
    level: 4,
    label: "DEFCON 4",
    color: "#22D3EE",
    background: "rgba(34,211,238,0.04)",
    glow: "#22D3EE30",
    description: "GUARDED — Normal operational tempo",
    flashes: false,
  },
  {
    level: 5,
    label: "DEFCON 5",
    color: "#10B981",
    background: "rgba(16,185,129,0.04)",
    glow: "#10B98130",
    description: "NOMINAL — All systems within safe parameters",
    flashes: false,
  },
];

// Any level outside 1..5 (or not a whole number) shows as level 5.
export function defconLevel(level: unknown): DefconLevel {
  return LEVELS.find((l) => l.level === level) ?? LEVELS[4];
}

export interface LevelSegment {
  level: number;
  lit: boolean;
  color: string;
}

// Five segments, 5 down to 1; a segment is lit at or above the current level.
export function levelBar(level: unknown): LevelSegment[] {
  const current = defconLevel(level).level;
  return [5, 4, 3, 2, 1].map((n) => ({ level: n, lit: n >= current, color: defconLevel(n).color }));
}

export function velocityText(velocity: number | null | undefined): string {
  return isFiniteNumber(velocity) ? groupedNumber(Math.round(velocity)) : "UNAVAILABLE";
}

// The slider shows (and drags) only at levels 1 and 2 while the global kill switch is off.
export function sliderAvailable(level: unknown, killSwitchActive: boolean): boolean {
  const n = defconLevel(level).level;
  return (n === 1 || n === 2) && !killSwitchActive;
}

export const KNOB_PX = 40;
export const CUTOFF_SHARE = 0.88;

// The knob's left edge for a pointer at `pointerX` over a track whose left
// edge is `trackLeft`: centred under the pointer, kept inside the track.
export function knobPosition(pointerX: number, trackLeft: number, trackWidth: number): number {
  const most = Math.max(0, trackWidth - KNOB_PX);
  return Math.min(most, Math.max(0, pointerX - trackLeft - KNOB_PX / 2));
}

export function reachesCutoff(position: number, trackWidth: number): boolean {
  const most = Math.max(0, trackWidth - KNOB_PX);
  return most > 0 && position >= CUTOFF_SHARE * most;
}

export type PendingAction = { type: "global" } | { type: "provider"; provider: string } | { type: "disengage" };

export interface PinDialogForm {
  title: string;
  description: string;
  color: string;
}

export function pinDialogForm(action: PendingAction): PinDialogForm {
  if (action.type === "disengage") return { title: "DISENGAGE KILL SWITCH", description: "Enter your security PIN to restore API traffic.", color: "#10B981" };
  return { title: "AUTHORIZE CUTOFF", description: "Enter your security PIN to engage the emergency cutoff.", color: "#EF4444" };
}

export const PIN_FIELD_MAX = 8;

// What the PIN field keeps of typed text: digits only, at most eight.
export function pinFieldValue(typed: string): string {
  return typed.replace(/\D/g, "").slice(0, PIN_FIELD_MAX);
}

// The form error of a PIN about to be confirmed, or null when it may be sent.
export function pinFormError(pin: string): string | null {
  return /^\d{4}$/.test(pin) ? null : "PIN must be 4 digits.";
}

export function pinFailureText(result: { message?: string } | null | undefined): string {
  return result?.message ? result.message : "Incorrect PIN.";
}

export interface ProtocolEntry {
  provider: string;
  name: string;
  color: string;
  tpmText: string;
}

// One entry per provider of the burn data's velocities, fastest first.
export function protocolEntries(burnData: unknown): ProtocolEntry[] {
  const raw = objectOrNull(objectOrNull(burnData)?.velocities);
  if (!raw) return [];
  return Object.entries(raw)
    .map(([provider, v]) => ({ provider, velocity: numberOr(v, 0) }))
    .sort((a, b) => b.velocity - a.velocity)
    .map(({ provider, velocity }) => ({
      provider,
      name: PROVIDER_META[provider]?.name || provider,
      color: PROVIDER_META[provider]?.color || "#FFFFFF",
      tpmText: `${groupedNumber(Math.round(velocity))} TPM`,
    }));
}
