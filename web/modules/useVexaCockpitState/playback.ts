// Which animation playback may run: one owner at a time, a quiet gap after
// each completion, and never the same playback twice in a row.
import { numberOr } from "../../runtime/json";
export const DEFAULT_PLAYBACK_GAP_MS = 1200;

export interface PlaybackState {
  ownerKey: string;
  ownerStartedAtMs: number;
  ownerTraversalMs: number;
  lastCompletedKey: string;
  lastCompletedAtMs: number;
}

export type PlaybackAction = "idle" | "hold-active" | "quiet" | "wait-gap" | "start";

export interface PlaybackDecision {
  state: PlaybackState;
  action: PlaybackAction;
  playing: boolean;
  ownerKey: string;
  waitMs: number;
}

export interface PlaybackRequest {
  visible: boolean;
  playbackKey: string;
  traversalMs: number;
  gapMs?: unknown;
  nowMs: number;
}

export function emptyPlaybackState(): PlaybackState {
  return { ownerKey: "", ownerStartedAtMs: 0, ownerTraversalMs: 0, lastCompletedKey: "", lastCompletedAtMs: 0 };
}

export function decidePlaybackOwner(state: PlaybackState, request: PlaybackRequest): PlaybackDecision {
  const traversal = Math.max(0, numberOr(request.traversalMs, 0));
  const gap = Math.max(0, numberOr(request.gapMs, DEFAULT_PLAYBACK_GAP_MS));
  const now = request.nowMs;
  if (!request.visible || !request.playbackKey) {
    return { state: emptyPlaybackState(), action: "idle", playing: false, ownerKey: "", waitMs: 0 };
  }
  let next = { ...state };
  if (next.ownerKey) {
    const ownTraversal = next.ownerTraversalMs > 0 ? next.ownerTraversalMs : traversal;
    const elapsed = now - next.ownerStartedAtMs;
    if (elapsed < ownTraversal) {
      return { state: next, action: "hold-active", playing: true, ownerKey: next.ownerKey, waitMs: ownTraversal - elapsed };
    }
    next = { ...next, lastCompletedKey: next.ownerKey, lastCompletedAtMs: now, ownerKey: "", ownerStartedAtMs: 0, ownerTraversalMs: 0 };
  }
  if (request.playbackKey === next.lastCompletedKey) return { state: next, action: "quiet", playing: false, ownerKey: "", waitMs: 0 };
  const sinceCompletion = now - next.lastCompletedAtMs;
  if (next.lastCompletedAtMs > 0 && sinceCompletion < gap) {
    return { state: next, action: "wait-gap", playing: false, ownerKey: "", waitMs: gap - sinceCompletion };
  }
  next = { ...next, ownerKey: request.playbackKey, ownerStartedAtMs: now, ownerTraversalMs: traversal };
  return { state: next, action: "start", playing: true, ownerKey: request.playbackKey, waitMs: traversal };
}
