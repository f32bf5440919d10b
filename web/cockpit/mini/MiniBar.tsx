// The mini cockpit bar in its default form: pilot light, brand, mode and
// scope chips, the model readout, spend and metric lanes, the alert banner,
// the policy chip and the HALO / FULL / ✕ actions, drawn inside the mini
// shell. Every outside text is a text node.
import type { AppModeMeta } from "../../runtime/index";
import type { BudgetAlertBanner } from "../../modules/useCockpitProjectScope/index";
import type { CellValue, ScopeChip } from "../../modules/cockpit-surface-capabilities/index";
import { DEFCON_BADGES, FitText, valueForms } from "../../modules/cockpit-surface-capabilities/index";
import { scopeChipWidth, type MiniLanes, type PolicyChip } from "./mini-bar";
import { ActionButton, Chip, LaneLabel, LaneValue, ModelLane } from "./MiniForms";

export interface PilotLight {
  visible: boolean;
  accent: string;
  label: string;
  pinging: boolean;
}

interface BarProps {
  modeMeta: Readonly<AppModeMeta>;
  pilot: PilotLight;
  live: boolean;
  scope: ScopeChip;
  scopeColour: string | null;
  lanes: MiniLanes;
  banner: BudgetAlertBanner | null;
  chip: PolicyChip | null;
  onHalo: () => void;
  onFull: () => void;
  onHide: () => void;
}

const sep = <span style={{ width: "1px", alignSelf: "stretch", margin: "10px 0", background: "rgba(255,255,255,0.08)" }} />;
const small = { fontSize: "8px", letterSpacing: "0.12em", color: "rgba(255,255,255,0.42)", fontWeight: 600 } as const;

function MetricLane({ cell }: { cell: CellValue }) {
  if (cell.id === "Defcon" && typeof cell.defconLevel === "number") {
    const badge = DEFCON_BADGES[cell.defconLevel - 1];
    return (
      <div
        data-cell={cell.id}
        title={cell.title}
        style={{ width: "52px", textAlign: "center", border: `1px solid ${badge.color}55`, borderRadius: "5px", padding: "2px 0" }}
      >
        <div style={{ fontSize: "12px", fontWeight: 800, color: badge.color }}>{`D${cell.defconLevel}`}</div>
        <div style={{ ...small, fontSize: "7px", color: badge.color }}>{badge.label}</div>
      </div>
    );
  }
  return (
    <div data-cell={cell.id} title={cell.title} class="vexa-mini-lane" style={{ width: "52px" }}>
      <LaneLabel text={cell.label} px={8} />
      <LaneValue cell={cell} maxPx={12} />
    </div>
  );
}

export function MiniBar({ modeMeta, pilot, live, scope, scopeColour, lanes, banner, chip, onHalo, onFull, onHide }: BarProps) {
  return (
    <>
      <span
        data-pilot-light={pilot.visible ? "driver" : "mode"}
        title={pilot.visible ? pilot.label : modeMeta.note}
        class={pilot.pinging ? "vexa-mini-ping" : live ? "vexa-mini-pulse" : ""}
        style={{
          width: "8px",
          height: "8px",
          borderRadius: "50%",
          flexShrink: 0,
          background: pilot.visible ? pilot.accent : modeMeta.dot,
          boxShadow: `0 0 6px ${pilot.visible ? pilot.accent : modeMeta.dot}`,
        }}
      />
      <span style={{ fontSize: "11px", fontWeight: 800, letterSpacing: "0.18em" }}>VEXA</span>
      <span
        data-mode-chip="true"
        style={{
          ...small,
          color: modeMeta.accent,
          background: modeMeta.background,
          border: `1px solid ${modeMeta.border}`,
          borderRadius: "4px",
          padding: "1px 4px",
        }}
      >
        {modeMeta.label}
      </span>
      {scope.visible !== "" ? (
        // As wide as the bar's width budget gives the chip, less the gap before it.
        <span
          data-scope-chip="true"
          title={scope.title}
          class="vexa-mini-lane vexa-mini-flex-lane"
          style={{ flexBasis: `${scopeChipWidth(scope.visible) - 6}px`, minWidth: "44px" }}
        >
          <FitText
            texts={valueForms(scope.visible, { lines: 2 })}
            maxPx={8}
            minPx={6}
            class="vexa-mini-small"
            style={{ letterSpacing: "0.04em", color: scopeColour ?? "rgba(255,255,255,0.62)" }}
          />
        </span>
      ) : null}
      {lanes.models.length > 0 ? (
        <>
          {sep}
          <ModelLane models={lanes.models} width={110} />
        </>
      ) : null}
      {lanes.spend.length > 0 ? (
        <>
          {sep}
          <div data-spend-lanes={lanes.spend.length} class="vexa-mini-lane" style={{ width: lanes.spend.length > 1 ? "86px" : "68px" }}>
            {lanes.spend.map((cell) => (
              // One lane stacks its label over the figure so a long amount keeps its room.
              <div key={cell.id} data-cell={cell.id} title={cell.title} class={lanes.spend.length > 1 ? "vexa-mini-spend-row" : "vexa-mini-lane"}>
                <span style={{ ...small, fontSize: "7px", flexShrink: 0 }}>{cell.label}</span>
                <LaneValue cell={cell} maxPx={lanes.spend.length > 1 ? 11 : 14} />
              </div>
            ))}
          </div>
        </>
      ) : null}
      {lanes.metrics.map((cell) => (
        <MetricLane key={cell.id} cell={cell} />
      ))}
      {banner ? (
        <div
          data-alert-banner="true"
          title={[banner.detail, banner.delivery.label, banner.activity.label].join(" · ")}
          class="vexa-mini-lane vexa-mini-flex-lane"
          style={{ flexBasis: "178px", minWidth: "96px" }}
        >
          <FitText texts={[banner.badge]} maxPx={10} minPx={7} style={{ fontWeight: 800, color: banner.tone }} />
          <FitText
            texts={valueForms(banner.delivery.label, { lines: 2 })}
            maxPx={8}
            minPx={6}
            class="vexa-mini-small"
            style={{ color: banner.delivery.tone }}
          />
        </div>
      ) : null}
      <Chip chip={chip} width={71} />
      <span style={{ flex: "1 1 auto" }} />
      <div style={{ display: "flex", flexDirection: "column", gap: "3px" }}>
        <ActionButton attr="halo" label="HALO" title="Toggle HALO Gauge (Ctrl+Shift+H)" onClick={onHalo} />
        <ActionButton attr="full" label="FULL" title="Open Full Detached Cockpit (Ctrl+Shift+F)" onClick={onFull} />
      </div>
      <ActionButton attr="hide" label="✕" title="Hide Mini Cockpit (Ctrl+Shift+M)" onClick={onHide} />
    </>
  );
}
