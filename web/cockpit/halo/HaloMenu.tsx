// The HALO gauge menu: gauge count, an option per active slot, the agent
// tracker module and HIDE HALO.
import { DETACHED_SELECTOR_SCROLL_CLASS } from "../../modules/detached-scrollbar-theme/index";
import { HALO_FAMILIES, type HaloOption, type HaloSelection } from "./halo-options";

const SLOT_HEADINGS = ["PRIMARY", "SECONDARY", "TERTIARY"];
const TRACKER_TITLE = "Compact Codex / Claude Code 5h + 7d usage rows under the gauge, in Live mode only. Unknown values stay dashes — never zero.";

interface MenuProps {
  selection: HaloSelection;
  trackerOn: boolean;
  onCount: (count: 1 | 2 | 3) => void;
  onOption: (slot: number, option: HaloOption) => void;
  onToggleTracker: () => void;
  onHide: () => void;
}

const button = (active: boolean) => ({
  background: active ? "rgba(45,212,191,0.22)" : "rgba(255,255,255,0.05)",
  color: active ? "#5EEAD4" : "rgba(255,255,255,0.72)",
  border: `1px solid ${active ? "rgba(45,212,191,0.45)" : "rgba(255,255,255,0.10)"}`,
  borderRadius: "4px",
  padding: "2px 5px",
  fontSize: "8px",
  fontFamily: "inherit",
  fontWeight: 600,
  letterSpacing: "0.06em",
  cursor: "pointer",
});

const heading = { fontSize: "8px", color: "rgba(255,255,255,0.42)", letterSpacing: "0.12em", margin: "6px 0 3px" };

export function HaloMenu({ selection, trackerOn, onCount, onOption, onToggleTracker, onHide }: MenuProps) {
  return (
    <div
      data-halo-menu="true"
      data-no-drag="true"
      class={DETACHED_SELECTOR_SCROLL_CLASS}
      onMouseDown={(e) => e.stopPropagation()}
      onContextMenu={(e) => e.preventDefault()}
      style={{
        position: "absolute",
        inset: "6px",
        overflowY: "auto",
        background: "rgba(6,9,19,0.94)",
        border: "1px solid rgba(255,255,255,0.10)",
        borderRadius: "10px",
        padding: "8px",
        color: "#E2E8F0",
        zIndex: 5,
      }}
    >
      <div style={heading}>GAUGES</div>
      <div style={{ display: "flex", gap: "4px" }}>
        {([1, 2, 3] as const).map((n) => (
          <button type="button" key={n} data-gauge-count-button={n} style={button(selection.gaugeCount === n)} onClick={() => onCount(n)}>
            {String(n)}
          </button>
        ))}
      </div>
      {selection.gauges.slice(0, selection.gaugeCount).map((slot, i) => (
        <div key={i} data-slot-menu={i + 1}>
          <div style={heading}>{SLOT_HEADINGS[i]}</div>
          {HALO_FAMILIES.map((family) => (
            <div key={family.id} style={{ display: "flex", flexWrap: "wrap", gap: "3px", alignItems: "center", marginBottom: "3px" }}>
              <span style={{ fontSize: "7px", color: "rgba(255,255,255,0.35)", minWidth: "42px" }}>{family.label}</span>
              {family.options.map((option) => (
                <button
                  type="button"
                  key={option.id}
                  data-option-button={option.id}
                  style={button(slot.option === option.id)}
                  onClick={() => onOption(i, option.id)}
                >
                  {option.label}
                </button>
              ))}
            </div>
          ))}
        </div>
      ))}
      <div style={heading}>MODULES</div>
      <button type="button" data-tracker-toggle="true" title={TRACKER_TITLE} style={button(trackerOn)} onClick={onToggleTracker}>
        {`AGENT TRACKER ${trackerOn ? "ON" : "OFF"}`}
      </button>
      <div style={{ marginTop: "8px", display: "flex", gap: "6px", alignItems: "center" }}>
        <button type="button" data-hide-halo="true" style={button(false)} onClick={onHide}>
          HIDE HALO
        </button>
        <span style={{ fontSize: "7px", color: "rgba(255,255,255,0.35)" }}>Ctrl+Shift+H</span>
      </div>
    </div>
  );
}
