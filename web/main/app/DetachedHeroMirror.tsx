// The detached hero mirror (index.html?detach=cockpit): a transparent page
// that follows the main window's figures over "vexa-cockpit-sync". The hero
// metrics block itself is not built yet; the mirror keeps the figures it
// would show on its root element and says so in a plain panel.
import { useEffect, useState } from "preact/hooks";
import { NotBuiltPanel } from "../not-built";
import { COCKPIT_SYNC_CHANNEL, HERO_MIRROR_START, heroMirrorFigures, nextMirrorState, type HeroMirrorState } from "../data/cockpit-sync";

function attr(value: unknown): string {
  return value === null || value === undefined ? "" : String(value);
}

export function DetachedHeroMirror() {
  const [state, setState] = useState<HeroMirrorState>(HERO_MIRROR_START);
  useEffect(() => {
    if (typeof BroadcastChannel === "undefined") return undefined;
    const channel = new BroadcastChannel(COCKPIT_SYNC_CHANNEL);
    channel.onmessage = (event: MessageEvent) => setState((current) => nextMirrorState(current, event.data));
    return () => channel.close();
  }, []);
  const figures = heroMirrorFigures(state);
  return (
    <div
      class="detached-hero-mirror"
      style={{ position: "fixed", inset: 0, overflow: "hidden", background: "transparent" }}
      data-live-rpm={attr(figures.liveRPM)}
      data-live-tpm={attr(figures.liveTPM)}
      data-total-spend={attr(figures.totalSpend)}
      data-live-latency={attr(figures.liveLatency)}
      data-live-threat={attr(figures.liveThreat)}
    >
      <NotBuiltPanel title="Dashboard hero metrics" />
    </div>
  );
}
