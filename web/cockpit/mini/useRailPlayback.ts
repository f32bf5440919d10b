// When the prism pulse rail plays: one owner at a time with a quiet gap
// between playbacks; the steps are frozen when a playback starts.
import { useEffect, useRef, useState } from "preact/hooks";
import { decidePlaybackOwner, emptyPlaybackState } from "../../modules/useVexaCockpitState/index";
import { RAIL_TRAVERSAL_MS, type PulseRail, type RailMode } from "./mini-forms";

export function useRailPlayback(rail: PulseRail, mode: RailMode): PulseRail | null {
  const visible = mode !== "off" && rail.steps.length > 0;
  const key = visible ? `${mode}:${rail.playbackKey}` : "";
  const state = useRef(emptyPlaybackState());
  const frozen = useRef<PulseRail | null>(null);
  const latest = useRef(rail);
  latest.current = rail;
  const [playing, setPlaying] = useState<PulseRail | null>(null);
  const [tick, setTick] = useState(0);
  useEffect(() => {
    const decision = decidePlaybackOwner(state.current, { visible, playbackKey: key, traversalMs: RAIL_TRAVERSAL_MS, nowMs: Date.now() });
    if (decision.action === "start") frozen.current = latest.current;
    state.current = decision.state;
    setPlaying(decision.playing ? frozen.current : null);
    if (decision.waitMs <= 0) return undefined;
    const timer = setTimeout(() => setTick((t) => t + 1), decision.waitMs);
    return () => clearTimeout(timer);
  }, [visible, key, tick]);
  return playing;
}
