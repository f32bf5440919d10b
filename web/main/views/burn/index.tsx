// The Burn Rate view: the DEFCON panel, the orbital trajectory, the token
// intelligence slot the view switch fills, and the burn rate engine panel.
import { finiteOrNull } from "../../../runtime/json";
import type { ComponentChildren } from "preact";
import { memo } from "preact/compat";
import { useMemo } from "preact/hooks";
import { API_BASE } from "../../../runtime/index";
import { admitBurnData, burnSummary } from "../../../modules/useCockpitProjectScope/index";
import { securityClient } from "../../security/pin-client";
import type { ViewSlices } from "../../core/view-inputs";
import { BurnRateEnginePanel } from "./BurnRateEnginePanel";
import { CutProviders, cutProviders } from "./CutProviders";
import { DefconPanel } from "./DefconPanel";
import { OrbitalBurnTrajectory } from "./OrbitalBurnTrajectory";
import { BURN_STYLES } from "./styles";

// Live reads the measured total of the burn summary (none without a measured
// window); the demo modes their data's own total, 0 when absent.
export function burnVelocity(appMode: string, burn: unknown): number | null {
  if (appMode === "live") {
    const summary = burnSummary(appMode, admitBurnData(appMode, burn));
    return summary.available ? summary.totalVelocity : null;
  }
  const admitted = admitBurnData(appMode, burn);
  return finiteOrNull(admitted?.total_burn_velocity) ?? 0;
}

type BurnRateViewProps = Pick<ViewSlices, "data" | "writer" | "selection"> & { tokenSlot: ComponentChildren };

// What the view shows comes from these alone: it shows no clock, so the main
// window's clock redraws, which hand it the same records, leave it alone.
// The token slot is made from the same slices and keeps to the mode; the
// kill switch writer reads the current settings whenever it is called.
function sameInputs(before: BurnRateViewProps, after: BurnRateViewProps): boolean {
  return (
    before.data.appMode === after.data.appMode &&
    before.data.burn === after.data.burn &&
    before.data.metrics.defcon === after.data.metrics.defcon &&
    before.writer.settings === after.writer.settings &&
    before.writer.updateSetting === after.writer.updateSetting &&
    before.selection.burnHighlight === after.selection.burnHighlight
  );
}

export const BurnRateView = memo(function BurnRateView({ data, writer, selection, tokenSlot }: BurnRateViewProps) {
  const { appMode, burn, metrics } = data;
  const { settings } = writer;
  const client = useMemo(() => securityClient(API_BASE), []);
  const admitted = admitBurnData(appMode, burn);
  const killswitches = settings.provider_killswitches ?? {};
  return (
    <div class="burn-view" data-testid="burn-view">
      <style>{BURN_STYLES}</style>
      <DefconPanel
        level={metrics.defcon}
        burnVelocity={burnVelocity(appMode, burn)}
        burnData={admitted}
        killSwitchActive={settings.kill_switch_active === true}
        pinSet={settings.kill_switch_pin_set}
        client={client}
        onCutoff={(target) => void writer.updateSetting("provider_killswitches", { ...killswitches, [target]: true })}
        onKillSwitchChanged={writer.setKillSwitchActive}
      />
      <CutProviders cut={cutProviders(killswitches)} onRestore={(p) => void writer.updateSetting("provider_killswitches", { ...killswitches, [p]: false })} />
      <OrbitalBurnTrajectory key={appMode} burnData={burn} defconLevel={metrics.defcon} highlightProvider={selection.burnHighlight} appMode={appMode} />
      {tokenSlot}
      <BurnRateEnginePanel burnData={admitted} appMode={appMode} />
    </div>
  );
}, sameInputs);
