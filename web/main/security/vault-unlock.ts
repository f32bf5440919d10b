// The remembered pass of the Master PIN gate. It only spares the user the
// gate on this device for a while: every action the PIN guards is checked by
// the service again, so the remembered pass expires rather than lasting for
// ever. An old pass without an expiry counts as expired.
import { STORAGE_KEYS, readStored, writeStored, type KeyValueStore } from "../core/nav";
import { finiteOrNull } from "../../runtime/json";

export const UNLOCK_LIFETIME_MS = 12 * 60 * 60 * 1000;

export function unlockedUntil(store?: KeyValueStore | null): number | null {
  const text = readStored(STORAGE_KEYS.vaultUnlocked, store);
  if (!text) return null;
  try {
    const until = (JSON.parse(text) as { unlocked_until?: unknown }).unlocked_until;
    return finiteOrNull(until);
  } catch {
    return null;
  }
}

export function isUnlocked(nowMs: number, store?: KeyValueStore | null): boolean {
  const until = unlockedUntil(store);
  return until !== null && nowMs < until && until - nowMs <= UNLOCK_LIFETIME_MS;
}

export function rememberUnlock(nowMs: number, store?: KeyValueStore | null): void {
  writeStored(STORAGE_KEYS.vaultUnlocked, JSON.stringify({ unlocked_until: nowMs + UNLOCK_LIFETIME_MS }), store);
}
