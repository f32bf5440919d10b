// The Appearance tab: signal switches and their live status, the surface
// summary, the Mini and Full visual forms and the detached shell materials.
import {
  BORDER_OPTIONS,
  COCKPIT_SURFACES,
  FULL_MATERIAL_OPTIONS,
  MINI_MATERIAL_OPTIONS,
  SURFACE_NAMES,
  formsForSurface,
  planSurfaceCells,
  resolveVisualForm,
  type OptionRecord,
  type SignalState,
} from "../../../modules/cockpit-surface-capabilities/index";
import type { DeliveryPostureSummary } from "../../../modules/useCockpitProjectScope/index";
import type { CockpitDisplayPrefs, CockpitSurface } from "../../../modules/useCockpitProjectScope/index";
import type { ToggleMessage } from "./display-composer";
import { MODE_BADGE_TEXTS, detachedChangeMessage, materialBadge, signalGrid, visibleSignalToggles, visualFormMessage } from "./appearance-texts";

type Prefs = CockpitDisplayPrefs & Record<string, unknown>;

const MINI_COLOURS: Record<string, string> = { aperture: "#2DD4BF", vector: "#93C5FD", horizon: "#F0ABFC", prism: "#6EE7B7", default: "#C4B5FD" };
const FULL_COLOURS: Record<string, string> = { aperture: "#2DD4BF", vector: "#93C5FD", horizon: "#FBBF24", prism: "#C4B5FD", default: "#CBD5E1" };

export interface AppearanceTabProps {
  prefs: CockpitDisplayPrefs;
  updatePref(key: string, value: unknown): void;
  signal: SignalState;
  notificationSummary: Pick<DeliveryPostureSummary, "posture" | "detail"> | null;
  edited: CockpitSurface;
  setEdited(surface: CockpitSurface): void;
  message: ToggleMessage | null;
  setMessage(message: ToggleMessage): void;
}

function Check({
  label,
  checked,
  disabled,
  text,
  onChange,
}: {
  label: string;
  checked: boolean;
  disabled?: boolean;
  text: string;
  onChange(on: boolean): void;
}) {
  return (
    <label class="ctl-check ctl-toggle">
      <input type="checkbox" checked={checked} disabled={disabled} onChange={(e) => onChange((e.currentTarget as HTMLInputElement).checked)} />
      <span>
        <strong>{label}</strong>
        <small style={{ display: "block", color: "#A59BC9" }}>{text}</small>
      </span>
    </label>
  );
}

function FormCards({ surface, active, labels, onApply }: { surface: "mini" | "full"; active: string; labels: [string, string]; onApply(id: string): void }) {
  const colours = surface === "mini" ? MINI_COLOURS : FULL_COLOURS;
  return (
    <div class="ctl-presets">
      {formsForSurface(surface).map((f) => (
        <article
          class="ctl-preset"
          key={f.id}
          data-form={`${surface}:${f.id}`}
          data-active={active === f.id ? "true" : "false"}
          style={{ "--accent": colours[f.id] }}
        >
          <span class="ctl-kicker">{f.summary.toUpperCase()}</span>
          <div class="ctl-spread">
            <strong>{f.label}</strong>
            <span class="ctl-chip">{active === f.id ? labels[0] : labels[1]}</span>
          </div>
          <p class="ctl-muted">{f.description}</p>
          <button type="button" onClick={() => onApply(f.id)}>
            APPLY FORM
          </button>
        </article>
      ))}
    </div>
  );
}

export function AppearanceTab(props: AppearanceTabProps) {
  const prefs = props.prefs as Prefs;
  const set = (key: string, value: unknown, surface: CockpitSurface, text: string) => {
    props.updatePref(key, value);
    props.setEdited(surface);
    props.setMessage({ surface, text, ok: true });
  };
  const miniForm = resolveVisualForm("mini", prefs);
  const fullForm = resolveVisualForm("full", prefs);
  const modeDisplay = (prefs.frontierInteractionModeDisplay as "smart" | "always" | "off") ?? "smart";
  const railOnlyMini = prefs.enableMiniPrismPulseRailOnly === true;
  const railMini = prefs.enableMiniPrismPulseRail === true;
  const railFull = prefs.enablePrismPulseRail !== false;
  const railOnlyFull = prefs.enablePrismPulseRailOnly === true;

  const material = (title: string, key: string, options: readonly OptionRecord[], what: string, surface: CockpitSurface) => (
    <div>
      <span class="ctl-kicker">{title}</span>
      <div class="ctl-row">
        {options.map((o) => (
          <button
            type="button"
            key={o.id}
            title={o.description}
            aria-pressed={prefs[key] === o.id ? "true" : "false"}
            style={prefs[key] === o.id ? { borderColor: "#67E8F9", color: "#67E8F9" } : undefined}
            onClick={() => set(key, o.id, surface, detachedChangeMessage(what, o.label))}
          >
            {o.label.toUpperCase()}
          </button>
        ))}
      </div>
    </div>
  );

  const focusToggles: [string, string, string, CockpitSurface][] = [
    ["FOCUS MODE", "cockpitFocusMode", "Scaffold only: marks focus state without adding idle timers, dimming, or edge glow.", "mini"],
    ["INCLUDE MINI IN FOCUS", "cockpitFocusModeIncludesMini", "Allows detached Mini to participate in Focus Mode state.", "mini"],
    ["INCLUDE FULL IN FOCUS", "cockpitFocusModeIncludesFull", "Allows detached Full to participate in Focus Mode state.", "full"],
    ["FOCUS GLOW", "cockpitFocusGlow", "Separate optional edge emphasis; applies only to focus-included detached surfaces.", "mini"],
  ];

  return (
    <>
      <section class="ctl-card" data-testid="signal-engine">
        <h3 class="ctl-title">Signal Engine</h3>
        <p class="ctl-muted">
          Source glow and the corner ping light stay optional, minimal, and tied only to existing model, readiness, DEFCON, alert, and notification truth. API
          and Zodovira can stay split instead of blending.
        </p>
        <div class="ctl-grid2">
          {visibleSignalToggles(prefs).map((t) => {
            const on = prefs[t.key] !== false;
            return (
              <div class="ctl-toggle" key={t.key} data-toggle={t.key}>
                <div class="ctl-spread">
                  <strong>{t.label}</strong>
                  <button type="button" aria-pressed={on ? "true" : "false"} onClick={() => props.updatePref(t.key, !on)}>
                    {on ? t.words[0] : t.words[1]}
                  </button>
                </div>
                <small class="ctl-muted">{on ? t.on : t.off}</small>
              </div>
            );
          })}
          <div class="ctl-toggle" data-toggle="frontierInteractionModeDisplay">
            <div class="ctl-spread">
              <strong>EXPERIENCE MODE BADGE</strong>
              <span class="ctl-row">
                {(["smart", "always", "off"] as const).map((m) => (
                  <button
                    type="button"
                    key={m}
                    aria-pressed={modeDisplay === m ? "true" : "false"}
                    onClick={() => props.updatePref("frontierInteractionModeDisplay", m)}
                  >
                    {m.toUpperCase()}
                  </button>
                ))}
              </span>
            </div>
            <small class="ctl-muted">{MODE_BADGE_TEXTS[modeDisplay] ?? MODE_BADGE_TEXTS.smart}</small>
          </div>
        </div>
        <div class="ctl-grid2" style={{ marginTop: "10px" }} data-testid="signal-grid">
          {signalGrid(props.signal, prefs, props.notificationSummary).map((row) => (
            <div class="ctl-field" key={row.label}>
              <span class="ctl-kicker">{row.label}</span>
              <b style={{ display: "block" }}>{row.state}</b>
              <small class="ctl-muted">{row.detail}</small>
            </div>
          ))}
        </div>
        <span class="ctl-kicker" style={{ display: "block", marginTop: "10px" }}>
          SURFACE SUMMARY
        </span>
        <div class="ctl-stats">
          {COCKPIT_SURFACES.map((s) => {
            const plan = planSurfaceCells(s, prefs);
            return (
              <div class="ctl-stat" key={s}>
                <span class="ctl-kicker">{SURFACE_NAMES[s]}</span>
                <b>{`${plan.visibleCount}/${plan.effectiveMaximum} visible`}</b>
                <small>{`${plan.toggleable.length} toggleable`}</small>
                {s === props.edited ? <small style={{ color: "#C4B5FD", display: "block" }}>EDITING</small> : null}
              </div>
            );
          })}
        </div>
        <p class="ctl-muted">Every surface reads the same saved display preferences.</p>
        <p class="ctl-muted">A change here reaches the detached Mini, Full, HALO and Ghost at once.</p>
        <p class="ctl-muted">Signal switches change glow and light only; which cells show stays in Cockpit Display.</p>
        {props.message ? (
          <p class="ctl-status" data-tone="green" data-testid="appearance-status">
            {props.message.text}
          </p>
        ) : null}
      </section>
      <section class="ctl-card" data-testid="visual-form">
        <div class="ctl-spread">
          <div>
            <h3 class="ctl-title">Visual Form</h3>
            <p class="ctl-muted">Choose Mini presentation forms and Full shell treatments without changing telemetry truth.</p>
          </div>
          <span class="ctl-badge" style={{ color: MINI_COLOURS[miniForm] }}>{`${miniForm.toUpperCase()} · MINI`}</span>
        </div>
        <FormCards
          surface="mini"
          active={miniForm}
          labels={["ACTIVE NOW", "MINI FORM"]}
          onApply={(id) => set("miniVisualForm", id, "mini", visualFormMessage("Mini", id))}
        />
        {miniForm === "prism" ? (
          <div class="ctl-grid2" style={{ marginTop: "8px" }}>
            <Check
              label="MINI PRISM RAIL"
              checked={railMini}
              text={
                railMini && railOnlyMini
                  ? "Superseded by Mini Prism Rail Only while that is armed."
                  : railMini
                    ? "Events temporarily replace Prism Mini data."
                    : "Prism Mini stays visible while idle; an eligible event briefly replaces the data with a rail sequence."
              }
              onChange={(on) => props.updatePref("enableMiniPrismPulseRail", on)}
            />
            <Check
              label="MINI PRISM RAIL ONLY"
              checked={railOnlyMini}
              text={
                railOnlyMini
                  ? "Hidden until a Mini rail sequence fires."
                  : "Prism Mini stays invisible while idle; an eligible event plays one restrained step sequence."
              }
              onChange={(on) => props.updatePref("enableMiniPrismPulseRailOnly", on)}
            />
            {railMini && !railOnlyMini ? <span class="ctl-badge">MINI RAIL ACTIVE</span> : null}
            {railOnlyMini ? <span class="ctl-badge">MINI INVISIBLE SURFACE ACTIVE</span> : null}
          </div>
        ) : null}
        <div class="ctl-spread" style={{ marginTop: "12px" }}>
          <div>
            <span class="ctl-kicker">FULL VISUAL FORM</span>
            <p class="ctl-muted">
              Maps selected Full cells into theme-specific slots. No drag-and-drop Full editor yet; unavailable cells render as unavailable.
            </p>
          </div>
          <span class="ctl-badge" style={{ color: FULL_COLOURS[fullForm] }}>{`${fullForm.toUpperCase()} · FULL`}</span>
        </div>
        <FormCards
          surface="full"
          active={fullForm}
          labels={["ACTIVE FULL FORM", "FULL SHELL"]}
          onApply={(id) => set("fullVisualForm", id, "full", visualFormMessage("Full", id))}
        />
        <div class="ctl-grid2" style={{ marginTop: "8px" }}>
          {fullForm === "horizon" ? (
            <Check
              label="LAID BACK"
              checked={prefs.horizonFullLaidBack !== false}
              text="Horizon Full scenic idle fade. Data returns on interaction or state changes."
              onChange={(on) => props.updatePref("horizonFullLaidBack", on)}
            />
          ) : null}
          {fullForm === "prism" ? (
            <>
              <Check
                label="PRISM PULSE RAIL"
                checked={railFull}
                text="Full Prism rail sequence. Live stays grounded; Demo Showcase and Sandbox stay labeled as scripted."
                onChange={(on) => props.updatePref("enablePrismPulseRail", on)}
              />
              <Check
                label="PRISM RAIL ONLY"
                checked={railOnlyFull}
                disabled={!railFull}
                text={railOnlyFull ? "Hidden until a rail event fires." : "Full Prism hides the body while eligible rail events traverse the full surface."}
                onChange={(on) => props.updatePref("enablePrismPulseRailOnly", on)}
              />
              {railOnlyFull ? <span class="ctl-badge">INVISIBLE SURFACE ACTIVE</span> : null}
            </>
          ) : null}
          <Check
            label="AGENT TRACKER STRIP"
            checked={prefs.showAgentTrackerFull === true}
            text="Compact Codex + Claude Code 5h/7d usage band under the Full cockpit telemetry."
            onChange={(on) => props.updatePref("showAgentTrackerFull", on)}
          />
        </div>
      </section>
      <section class="ctl-card" data-testid="shell-material">
        <div class="ctl-spread">
          <div>
            <span class="ctl-kicker">DETACHED SHELL MATERIAL</span>
            <p class="ctl-muted">
              Root-owned shell material for detached Mini and Full only. Strip, Assistant, HUD, HALO, and Ghost stay on their current appearance.
            </p>
          </div>
          <span class="ctl-badge">{`${materialBadge(prefs.cockpitMiniShellMaterial)} / ${materialBadge(prefs.cockpitFullShellMaterial)}`}</span>
        </div>
        {material("MINI SHELL", "cockpitMiniShellMaterial", MINI_MATERIAL_OPTIONS, "Mini shell", "mini")}
        {material("FULL SHELL", "cockpitFullShellMaterial", FULL_MATERIAL_OPTIONS, "Full shell", "full")}
        {material("BORDER", "cockpitAppearanceBorder", BORDER_OPTIONS, "border", "mini")}
        <div class="ctl-grid2" style={{ marginTop: "8px" }}>
          {focusToggles.map(([label, key, text, surface]) => (
            <Check
              key={key}
              label={label}
              checked={prefs[key] === true}
              text={text}
              onChange={(on) => set(key, on, surface, detachedChangeMessage(label.toLowerCase(), on ? "On" : "Off"))}
            />
          ))}
        </div>
      </section>
    </>
  );
}
