// The detached hero mirror (index.html?detach=cockpit): a transparent page
// showing the dashboard hero's API gauges, following the main window's
// figures over "vexa-cockpit-sync". The figures also sit on its root element.
import { numericOrNull } from "../../runtime/json";
import { useEffect, useState } from "preact/hooks";
import { COCKPIT_SYNC_CHANNEL, HERO_MIRROR_START, heroMirrorFigures, nextMirrorState, type HeroMirrorState } from "../data/cockpit-sync";
import { HeroMetrics } from "../dashboard/HeroMetrics";
import { DASHBOARD_STYLES } from "../dashboard/styles";
import { readStoredAppMode } from "../../runtime/index";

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
  const threat = numericOrNull(figures.liveThreat);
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
      <style>{DASHBOARD_STYLES}</style>
      <HeroMetrics
        appMode={readStoredAppMode()}
        detached
        liveRPM={numericOrNull(figures.liveRPM)}
        liveTPM={numericOrNull(figures.liveTPM)}
        liveLatency={numericOrNull(figures.liveLatency)}
        liveThreat={threat && threat > 0 ? threat : 5}
        totalRequests={null}
        totalSpend={numericOrNull(figures.totalSpend)}
        dailySpend={null}
        monthSpend={null}
      />
    </div>
  );
}
