// The Cockpit Display tab: pick a surface, then turn its cells on and off.
// Every change is one save through the shared display-preference hook, so
// the detached surfaces redraw from the same record.
import {
  COCKPIT_SURFACES,
  SURFACE_NAMES,
  formsForSurface,
  resolveVisualForm,
  type ProjectionOptions,
} from "../../../modules/cockpit-surface-capabilities/index";
import type { CockpitDisplayPrefs, CockpitSurface, ProjectScopeView } from "../../../modules/useCockpitProjectScope/index";
import {
  cellGroupLayout,
  cellRow,
  surfaceProjection,
  surfaceStatusLine,
  surfaceSummary,
  toggleCell,
  type CellGroup,
  type ToggleMessage,
} from "./display-composer";
import { displayScopeBox, type ViewPreset } from "./view-presets";

export interface DisplayTabProps {
  prefs: CockpitDisplayPrefs;
  updatePrefs(patch: Record<string, unknown>): void;
  scope: ProjectScopeView;
  options: ProjectionOptions;
  active: ViewPreset | null;
  edited: CockpitSurface;
  setEdited(surface: CockpitSurface): void;
  toggleMessage: ToggleMessage | null;
  setToggleMessage(message: ToggleMessage | null): void;
  clearPresetMessage(): void;
}

export function DisplayTab(props: DisplayTabProps) {
  const { prefs, scope, options, edited } = props;
  const box = displayScopeBox(props.active, scope);
  const projection = surfaceProjection(edited, prefs, options);
  const summary = surfaceSummary(projection);
  const line = surfaceStatusLine(summary, props.toggleMessage);
  const layout = cellGroupLayout(projection);
  const miniForm = edited === "mini" ? (formsForSurface("mini").find((f) => f.id === resolveVisualForm("mini", prefs))?.label ?? "Default") : "";

  const toggle = (cellId: string) => {
    const outcome = toggleCell(edited, prefs, cellId, options);
    props.setToggleMessage({ surface: edited, text: outcome.message, ok: outcome.ok });
    if (!outcome.ok) return;
    props.updatePrefs(outcome.patch);
    props.clearPresetMessage();
  };

  const group = (g: CellGroup, wide = false) => (
    <div class="ctl-group" key={g.category.id} style={{ "--accent": g.category.color, ...(wide ? { marginTop: "10px" } : {}) }} data-group={g.category.id}>
      <div class="ctl-spread">
        <strong style={{ color: g.category.color }}>{g.category.label}</strong>
        <span class="ctl-chip">{`${g.rendered}/${g.entries.length} RENDER`}</span>
      </div>
      <p class="ctl-muted">{g.category.detail}</p>
      {g.entries.map((entry) => {
        const row = cellRow(edited, prefs, entry, scope, options);
        return (
          <div class="ctl-cell" key={row.id} data-cell={row.id} data-state={row.state}>
            <div>
              <span>{row.label}</span>
              <small>{row.reason}</small>
              <span class="ctl-row" style={{ gap: "4px", marginTop: "2px" }}>
                {row.chips.map((s) => (
                  <span class="ctl-chip" key={s} data-editing={s === edited ? "true" : "false"}>
                    {SURFACE_NAMES[s]}
                  </span>
                ))}
              </span>
            </div>
            <button type="button" disabled={row.disabled} title={row.tooltip} aria-pressed={row.selected ? "true" : "false"} onClick={() => toggle(row.id)}>
              {row.button}
            </button>
          </div>
        );
      })}
    </div>
  );

  return (
    <>
      <section class="ctl-card">
        <h3 class="ctl-title">Cockpit Display</h3>
        <p class="ctl-muted">
          Select a surface, then tune its visible cells. Signal glow stays separate from layout and only reads already-truthful cockpit state.
        </p>
        <div class="ctl-field" style={{ margin: "8px 0" }}>
          <span class="ctl-kicker">PROJECT-AWARE CELLS</span>
          <div style={{ color: box.color, fontWeight: 700 }} data-testid="display-scope">
            {box.label}
          </div>
          <small class="ctl-muted">{`Project view and Project Spend use this display-only scope. ${scope.detail}`}</small>
        </div>
        <div class="ctl-surface-tabs">
          {COCKPIT_SURFACES.map((s) => {
            const sum = surfaceSummary(surfaceProjection(s, prefs, options));
            const amber = sum.capacityLabel === "FULL" || sum.capacityLabel === "HIDDEN";
            return (
              <button
                type="button"
                key={s}
                class="ctl-surface-tab"
                data-surface={s}
                aria-pressed={s === edited ? "true" : "false"}
                onClick={() => props.setEdited(s)}
                onFocus={() => props.setEdited(s)}
              >
                <span class="ctl-spread">
                  <strong>{sum.name}</strong>
                  <span style={{ color: amber ? "#FBBF24" : "#A59BC9" }}>{sum.capacityLabel}</span>
                </span>
                <span>{sum.readout}</span>
                <small>{sum.lanes}</small>
                {sum.extra ? <small>{sum.extra}</small> : null}
                {s === edited ? <small style={{ color: "#C4B5FD" }}>EDITING</small> : null}
              </button>
            );
          })}
        </div>
        <p class="ctl-status" data-tone={line.tone} data-testid="display-status" style={{ marginTop: "8px" }}>
          {line.text}
        </p>
      </section>
      <section class="ctl-card">
        <div class="ctl-kicker" style={{ marginBottom: "8px" }}>
          {`EDITING ${SURFACE_NAMES[edited].toUpperCase()}${edited === "mini" ? ` · ${miniForm.toUpperCase()}` : ""}`}
        </div>
        <div class="ctl-columns">
          <div>{layout.columns[0].map((g) => group(g))}</div>
          <div>{layout.columns[1].map((g) => group(g))}</div>
        </div>
        {layout.footer ? group(layout.footer, true) : null}
      </section>
    </>
  );
}
