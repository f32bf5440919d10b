// The "vexa-cockpit-sync" channel: the main window posts its headline
// figures whenever one changes, and the detached hero mirror takes them up.
// One channel per posted value set: it is closed when the values next change
// or the page unmounts, so a page never holds channels it no longer uses.
import { finiteOrNull, objectOrNull } from "../../runtime/json";
import type { SharedMetrics } from "./shared-metrics";

export const COCKPIT_SYNC_CHANNEL = "vexa-cockpit-sync";

export interface CockpitSyncMessage {
  liveRPM: number | null;
  liveTPM: number | null;
  spend: number | null;
  threat: number;
  latency: number | null;
}

export function cockpitSyncMessage(metrics: SharedMetrics): CockpitSyncMessage {
  return {
    liveRPM: metrics.rpm,
    liveTPM: metrics.tpm,
    spend: metrics.totalSpend.amount,
    threat: metrics.defcon,
    latency: metrics.latency,
  };
}

export interface ChannelLike {
  postMessage(data: unknown): void;
  close(): void;
}

export type OpenChannel = (name: string) => ChannelLike | null;

export const openBroadcastChannel: OpenChannel = (name) => {
  try {
    return typeof BroadcastChannel === "undefined" ? null : new BroadcastChannel(name);
  } catch {
    return null;
  }
};

// Posts a message on a fresh channel; the returned function closes it.
export function postCockpitSync(message: CockpitSyncMessage, open: OpenChannel = openBroadcastChannel): () => void {
  const channel = open(COCKPIT_SYNC_CHANNEL);
  if (!channel) return () => {};
  try {
    channel.postMessage(message);
  } catch {
    // A channel closed under us only loses this update.
  }
  return () => channel.close();
}

// The detached hero mirror's figures: it starts from a resting picture and
// takes every message that carries data.
export interface HeroMirrorState {
  rpm?: unknown;
  tpm?: unknown;
  liveRPM?: unknown;
  liveTPM?: unknown;
  spend?: unknown;
  threat?: unknown;
  latency?: unknown;
}

export const HERO_MIRROR_START: Readonly<HeroMirrorState> = Object.freeze({ rpm: 1429, tpm: 74_800_000, spend: 3.47 });

export function nextMirrorState(current: HeroMirrorState, data: unknown): HeroMirrorState {
  return (objectOrNull(data) as HeroMirrorState | null) ?? current;
}

export interface HeroMirrorFigures {
  liveRPM: unknown;
  liveTPM: unknown;
  totalSpend: unknown;
  liveLatency: unknown;
  liveThreat: unknown;
}

// What the hero shows: rpm/tpm when present and not 0, else the live figures.
export function heroMirrorFigures(state: HeroMirrorState): HeroMirrorFigures {
  return {
    liveRPM: (finiteOrNull(state.rpm) || null) ?? state.liveRPM ?? null,
    liveTPM: (finiteOrNull(state.tpm) || null) ?? state.liveTPM ?? null,
    totalSpend: state.spend ?? null,
    liveLatency: state.latency ?? null,
    liveThreat: state.threat ?? null,
  };
}
