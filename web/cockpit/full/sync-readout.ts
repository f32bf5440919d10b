// The Full cockpit's sync readout and transport chip. The page reads the
// backend by polling only, so the chip names polling. A poll that failed, or
// one that answered without the core endpoints, reads offline; a page still
// waiting for its first answer is not offline, it has never synced.
export type Transport = "offline" | "poll" | "demo";

export interface SyncInputs {
  live: boolean;
  isLive: boolean;
  syncError: string | null;
  lastSyncMs: number;
  hasDemoSnapshot: boolean;
  nowMs: number;
  modeAccent: string;
}

export interface SyncReadout {
  label: string;
  tone: string;
  transport: Transport;
  chip: { label: string; tone: string };
  stale: boolean;
  ageText: string;
}

export const STALE_AFTER_MS = 10000;

export function syncAgeText(lastSyncMs: number, nowMs: number): string {
  if (lastSyncMs <= 0) return "never";
  const s = Math.max(0, (nowMs - lastSyncMs) / 1000);
  return s < 60 ? `${Math.round(s)}s` : `${Math.round(s / 60)}m`;
}

export function liveSyncOffline(input: Pick<SyncInputs, "isLive" | "syncError" | "lastSyncMs">): boolean {
  return input.syncError !== null || (!input.isLive && input.lastSyncMs > 0);
}

export function syncReadout(input: SyncInputs): SyncReadout {
  if (!input.live) {
    const chip = { label: "READ ONLY", tone: input.modeAccent };
    return { label: "READ ONLY", tone: input.modeAccent, transport: "demo", chip, stale: false, ageText: input.hasDemoSnapshot ? "0s" : "never" };
  }
  const ageText = syncAgeText(input.lastSyncMs, input.nowMs);
  const stale = input.lastSyncMs > 0 && input.nowMs - input.lastSyncMs > STALE_AFTER_MS;
  if (liveSyncOffline(input)) {
    return { label: "OFFLINE", tone: "#FCA5A5", transport: "offline", chip: { label: "OFFLINE", tone: "#FCA5A5" }, stale, ageText };
  }
  return {
    label: `SYNC ${ageText}`,
    tone: stale ? "#FCD34D" : "rgba(255,255,255,0.55)",
    transport: "poll",
    chip: stale ? { label: "POLL STALE", tone: "#FCD34D" } : { label: "POLL LIVE", tone: "#6EE7B7" },
    stale,
    ageText,
  };
}
