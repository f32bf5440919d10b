// How the readout asks for attention: the CONTEXT line expands for a while
// after the monitored page changes; a rise to WATCH or above glows its value
// and a rise to HANDOFF NOW also pulses the gauge; going over the published
// window bursts the gauge once per thread per page lifetime.
import { useEffect, useRef, useState } from "preact/hooks";
import { useTimedFlag } from "./useTimedFlag";

export const CONTEXT_EXPAND_MS = 4000;
export const ESCALATION_MS = 1800;
export const BURST_MS = 1600;

// Expands on a change of the page key ("" while no page is observed).
export function useExpandOnPageChange(pageKey: string, expand: () => void) {
  const lastPageKey = useRef("");
  useEffect(() => {
    if (pageKey === "") return;
    if (lastPageKey.current !== "" && lastPageKey.current !== pageKey) expand();
    lastPageKey.current = pageKey;
  }, [pageKey]);
}

// The readiness rank's glow and the gauge's pulse.
export function useEscalation(rank: number): [escalated: boolean, gaugePulse: boolean] {
  const [escalated, escalate] = useTimedFlag(ESCALATION_MS);
  const [gaugePulse, pulseGauge] = useTimedFlag(ESCALATION_MS);
  const lastRank = useRef(0);
  useEffect(() => {
    if (rank >= 2 && rank > lastRank.current) {
      escalate();
      if (rank === 4) pulseGauge();
    }
    lastRank.current = rank;
  }, [rank]);
  return [escalated, gaugePulse];
}

// The burst count for the thread over its window ("" when none is over).
export function useOverLimitBurst(burstKey: string): number {
  const [burst, setBurst] = useState(0);
  const burstsSeen = useRef(new Set<string>());
  useEffect(() => {
    if (burstKey === "" || burstsSeen.current.has(burstKey)) return undefined;
    burstsSeen.current.add(burstKey);
    setBurst((n) => n + 1);
    const timer = setTimeout(() => setBurst(0), BURST_MS);
    return () => clearTimeout(timer);
  }, [burstKey]);
  return burst;
}
