// The mini cockpit bar in its default form: pilot light, brand, mode and
// scope chips, the model readout, spend and metric lanes, the alert banner,
// the policy chip and the HALO / FULL / ✕ actions, drawn inside the mini
// shell. Every outside text is a text node.
import type { AppModeMeta } from "../../runtime/index";
import type { BudgetAlertBanner } from "../shared/index";
import type { CellValue, ScopeChip } from "../surface/index";
import { DEFCON_BADGES } from "../surface/index";
import type { MiniLanes, PolicyChip } from "./mini-bar";
import { ActionButton } from "./MiniForms";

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
      <div data-cell={cell.id} title={cell.title} style={{ width: "52px", textAlign: "center", border: `1px solid ${badge.color}55`, borderRadius: "5px", padding: "2px 0" }}>
        <div style={{ fontSize: "12px", fontWeight: 800, color: badge.color }}>{`D${cell.defconLevel}`}</div>
        <div style={{ ...small, fontSize: "7px", color: badge.color }}>{badge.label}</div>
      </div>
    );
  }
  return (
    <div data-cell={cell.id} title={cell.title} style={{ width: "52px", overflow: "hidden" }}>
      <div style={small}>{cell.label}</div>
      <div style={{ fontSize: "12px", fontWeight: 700, color: cell.tone, whiteSpace: "nowrap", textOverflow: "ellipsis", overflow: "hidden" }}>
        {cell.badge ? <span style={{ borderRadius: "8px", padding: "0 5px", background: "rgba(255,255,255,0.08)" }}>{cell.value}</span> : cell.value}
      </div>
    </div>
  );
}

export function MiniBar({ modeMeta, pilot, live, scope, scopeColour, lanes, banner, chip, onHalo, onFull, onHide }: BarProps) {
  const twoModels = lanes.models.length > 1;
  return (
    <>
      <span
        data-pilot-light={pilot.visible ? "driver" : "mode"}
        title={pilot.visible ? pilot.label : modeMeta.note}
        class={pilot.pinging ? "vexa-mini-ping" : live ? "vexa-mini-pulse" : ""}
        style={{ width: "8px", height: "8px", borderRadius: "50%", flexShrink: 0, background: pilot.visible ? pilot.accent : modeMeta.dot, boxShadow: `0 0 6px ${pilot.visible ? pilot.accent : modeMeta.dot}` }}
      />
      <span style={{ fontSize: "11px", fontWeight: 800, letterSpacing: "0.18em" }}>VEXA</span>
      <span data-mode-chip="true" style={{ ...small, color: modeMeta.accent, background: modeMeta.background, border: `1px solid ${modeMeta.border}`, borderRadius: "4px", padding: "1px 4px" }}>
        {modeMeta.label}
      </span>
      {scope.visible !== "" ? (
        <span data-scope-chip="true" title={scope.title} style={{ ...small, letterSpacing: "0.04em", flexShrink: 0, color: scopeColour ?? "rgba(255,255,255,0.62)", maxWidth: "130px", whiteSpace: "nowrap", overflow: "hidden", textOverflow: "ellipsis" }}>
          {scope.visible}
        </span>
      ) : null}
      {lanes.models.length > 0 ? (
        <>
          {sep}
          <div data-model-lane="true" style={{ width: "110px", overflow: "hidden" }}>
            {lanes.models.slice(0, 2).map((m) => (
              <div key={m.id} data-cell={m.id} title={m.title}>
                <span style={{ ...small, fontSize: "7px" }}>{twoModels ? (m.sourceLabel ?? m.label) : "MODEL"}</span>{" "}
                <span style={{ fontSize: twoModels ? "10px" : "12px", fontWeight: 700, color: m.tone, whiteSpace: "nowrap" }}>{m.value}</span>
              </div>
            ))}
          </div>
        </>
      ) : null}
      {lanes.spend.length > 0 ? (
        <>
          {sep}
          <div data-spend-lanes={lanes.spend.length} style={{ width: lanes.spend.length > 1 ? "86px" : "68px", flexShrink: 0, overflow: "hidden" }}>
            {lanes.spend.map((cell) => (
              // One lane stacks its label over the figure so a long amount keeps its room.
              <div key={cell.id} data-cell={cell.id} title={cell.title} style={lanes.spend.length > 1 ? { display: "flex", gap: "4px", alignItems: "baseline", whiteSpace: "nowrap" } : { whiteSpace: "nowrap" }}>
                <span style={{ ...small, fontSize: "7px", display: lanes.spend.length > 1 ? "inline" : "block" }}>{cell.label}</span>
                <span style={{ fontSize: lanes.spend.length > 1 ? "11px" : cell.value.length > 7 ? "12px" : "14px", fontWeight: 800, color: cell.tone }}>{cell.value}</span>
              </div>
            ))}
          </div>
        </>
      ) : null}
      {lanes.metrics.map((cell) => (
        <MetricLane key={cell.id} cell={cell} />
      ))}
      {banner ? (
        <div data-alert-banner="true" title={[banner.detail, banner.delivery.label, banner.activity.label].join(" · ")} style={{ width: "178px", overflow: "hidden" }}>
          <div style={{ fontSize: "10px", fontWeight: 800, color: banner.tone }}>{banner.badge}</div>
          <div style={{ ...small, color: banner.delivery.tone }}>{banner.delivery.label}</div>
        </div>
      ) : null}
      {chip ? (
        <span data-policy-chip="true" title={chip.title} style={{ flexShrink: 0, fontSize: "9px", fontWeight: 700, color: chip.tone, background: chip.background, border: `1px solid ${chip.border}`, borderRadius: "5px", padding: "2px 6px", maxWidth: "72px", whiteSpace: "nowrap", overflow: "hidden", textOverflow: "ellipsis" }}>
          {chip.label}
        </span>
      ) : null}
      <span style={{ flex: "1 1 auto" }} />
      <div style={{ display: "flex", flexDirection: "column", gap: "3px" }}>
        <ActionButton attr="halo" label="HALO" title="Toggle HALO Gauge (Ctrl+Shift+H)" onClick={onHalo} />
        <ActionButton attr="full" label="FULL" title="Open Full Detached Cockpit (Ctrl+Shift+F)" onClick={onFull} />
      </div>
      <ActionButton attr="hide" label="✕" title="Hide Mini Cockpit (Ctrl+Shift+M)" onClick={onHide} />
    </>
  );
}
