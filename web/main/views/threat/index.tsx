// Signal Intelligence: the model constellation, the flow topology and the
// provider pulse. Live shows only measured data and says so when there is
// none; the demonstration modes label their data simulated or estimated.
import { memo } from "preact/compat";
import { useEffect, useMemo, useState } from "preact/hooks";
import { useMotionState } from "../../../runtime/index";
import { useProviderStore } from "../../core/provider-store-context";
import { Constellation } from "./Constellation";
import { Flow } from "./Flow";
import { Pulse } from "./Pulse";
import { REGISTRY } from "./registry";
import { appendTrails, constellationNodes, flowModel, providerSignalRows, pulseFooterLabel, telemetryStatus, type PulseSort } from "./signal-model";
import { SIGNAL_CSS } from "./styles";
import { objectOrNull } from "../../../runtime/json";

type Panel = "constellation" | "flow" | "pulse";
const PANEL_NAMES: Record<Panel, string> = { constellation: "Model Constellation", flow: "Flow Topology", pulse: "Provider Pulse" };
const PANEL_COLORS: Record<Panel, string> = { constellation: "#818CF8", flow: "#22D3EE", pulse: "#C084FC" };

// Memoised: it shows no clock, so the main window's clock redraws leave it
// alone; new records and the provider state's changes redraw it.
export const SignalIntelligenceView = memo(function SignalIntelligenceView({
  appMode,
  burnData,
  usageData,
}: {
  appMode: string;
  burnData: unknown;
  usageData: unknown;
}) {
  const ctx = useProviderStore();
  const motionState = useMotionState();
  const motionOk = motionState === "on";
  const live = appMode === "live";
  // The burn record counts in Live only beside a Live statistics record.
  const usage = objectOrNull(usageData);
  const burn = live && usage?.mode !== "live" ? null : burnData;
  const status = telemetryStatus(appMode, burn);
  const active = ctx?.snapshot.state.activeProviders ?? [];
  const projects = ctx?.snapshot.state.projects ?? {};
  const rows = useMemo(() => providerSignalRows(burn, active, REGISTRY, appMode), [JSON.stringify(burn), active.join(","), appMode]);
  const { nodes, source } = useMemo(
    () => constellationNodes(usage, burn, appMode, REGISTRY),
    [JSON.stringify(usage?.providers ?? null), JSON.stringify(burn), appMode],
  );
  const [hero, setHero] = useState<Panel | null>(null);
  const [flowView, setFlowView] = useState("BOTH");
  const [sort, setSort] = useState<PulseSort>("TPM");
  const [trails, setTrails] = useState<Record<string, number[]>>({});
  useEffect(() => setTrails({}), [appMode]);
  useEffect(() => setTrails((t) => appendTrails(t, rows)), [rows]);
  const motion = status.motion && motionOk;

  const top: Panel = hero ?? "constellation";
  const lower: Panel[] = top === "flow" ? ["constellation", "pulse"] : top === "pulse" ? ["flow", "constellation"] : ["flow", "pulse"];
  const render = (panel: Panel, compact: boolean) => {
    if (panel === "constellation") return <Constellation nodes={nodes} source={source} compact={compact} motion={motion} />;
    if (panel === "flow")
      return (
        <Flow model={flowModel(rows, projects, appMode, compact)} status={status} compact={compact} motion={motion} view={flowView} setView={setFlowView} />
      );
    return (
      <Pulse rows={rows} status={status} sort={sort} setSort={setSort} promoted={!compact} trails={trails} footer={pulseFooterLabel(status, burn, appMode)} />
    );
  };
  const button = (panel: Panel, slot: "top" | "lower") => {
    if (slot === "top" && panel === "constellation" && hero === null) return null;
    const restore = slot === "top";
    return (
      <button
        type="button"
        class="si-btn"
        style={{ color: PANEL_COLORS[panel], position: "absolute", top: "10px", right: "10px" }}
        data-hero={panel}
        title={
          restore
            ? `Return ${PANEL_NAMES[panel]} to its compact slot and restore the default layout`
            : `Promote ${PANEL_NAMES[panel]} to the primary Signal Intelligence slot`
        }
        onClick={() => setHero(restore ? null : panel === "constellation" ? "constellation" : panel)}
      >
        {restore ? "⇄ RESTORE" : "⤢ HERO"}
      </button>
    );
  };
  return (
    <div class="si-shell" data-view="threat" data-mode={appMode}>
      <style>{SIGNAL_CSS}</style>
      <div class="si-panel si-top si-slot" key={`top-${top}`} data-slot="top" data-panel={top}>
        {button(top, "top")}
        {render(top, false)}
      </div>
      <div class="si-lower">
        {lower.map((p) => (
          <div class="si-panel si-slot" key={`lower-${p}`} data-slot="lower" data-panel={p}>
            {button(p, "lower")}
            {render(p, true)}
          </div>
        ))}
      </div>
    </div>
  );
});
