// The DEFCON panel: the level, its bar and the burn velocity; at levels 1
// and 2 the emergency cutoff slider, which opens the protocols dialog (cut
// one provider or all traffic) and then the PIN dialog. The global kill
// switch shown is the service's (the settings record), so a reload keeps it.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { cpuPainted, setPacedInterval, useMotionState } from "../../../runtime/index";
import { SECURITY_MESSAGES, type SecurityClient, type SecurityRequestResult } from "../../security/pin-client";
import {
  defconLevel,
  knobPosition,
  levelBar,
  pinDialogForm,
  protocolEntries,
  reachesCutoff,
  sliderAvailable,
  velocityText,
  type PendingAction,
} from "./defcon";
import { SecurityPinDialog } from "./SecurityPinDialog";
import { NO_MASTER_PIN_NOTE } from "../../security/no-pin-note";
import { PanelGlow } from "./PanelGlow";
import { type Glow, glowDrawn } from "./panel-glow";

export interface DefconPanelProps {
  level: number;
  burnVelocity: number | null;
  burnData: unknown;
  killSwitchActive: boolean;
  // The device's Master PIN state; undefined while unknown.
  pinSet?: boolean;
  client: SecurityClient;
  onCutoff(target: string): void;
  onKillSwitchChanged(active: boolean): void;
}

const FLASH_MS = 500;
// The panel's glow when it does not flash; its corners are the panel's.
const GLOW_BLUR = 14;
const PANEL_RADIUS = 14;

const RESULT_ERROR: SecurityRequestResult = { ok: false, status: "error", message: SECURITY_MESSAGES.error };

export function DefconPanel({ level, burnVelocity, burnData, killSwitchActive, pinSet, client, onCutoff, onKillSwitchChanged }: DefconPanelProps) {
  const info = defconLevel(level);
  const motion = useMotionState();
  const [flash, setFlash] = useState(false);
  const [knob, setKnob] = useState(0);
  const [dragging, setDragging] = useState(false);
  const [protocolsOpen, setProtocolsOpen] = useState(false);
  const [pending, setPending] = useState<PendingAction | null>(null);
  const track = useRef<HTMLDivElement>(null);
  const sliding = sliderAvailable(info.level, killSwitchActive);

  // The alarm flash at DEFCON 1. Where the views paint on the CPU each step
  // is drawn with the paced frames, the field's repaint, rather than as a
  // repaint of the panel's glow of its own.
  useEffect(() => {
    if (!info.flashes || motion !== "on") {
      setFlash(false);
      return;
    }
    return setPacedInterval(() => setFlash((f) => !f), FLASH_MS);
  }, [info.flashes, motion]);

  const resetSlider = () => {
    setDragging(false);
    setKnob(0);
  };

  const beginDrag = (e: PointerEvent) => {
    if (!sliding || protocolsOpen || pending) return;
    e.preventDefault();
    setDragging(true);
  };

  useEffect(() => {
    if (!dragging) return;
    const move = (e: PointerEvent) => {
      const el = track.current;
      if (!el) return;
      const rect = el.getBoundingClientRect();
      const pos = knobPosition(e.clientX, rect.left, rect.width);
      if (reachesCutoff(pos, rect.width)) {
        setDragging(false);
        setKnob(Math.max(0, rect.width - 40));
        setProtocolsOpen(true);
        return;
      }
      setKnob(pos);
    };
    const up = () => {
      setDragging(false);
      setKnob(0);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
    window.addEventListener("pointercancel", up);
    return () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
      window.removeEventListener("pointercancel", up);
    };
  }, [dragging]);

  const choose = (action: PendingAction) => {
    setProtocolsOpen(false);
    setPending(action);
  };

  const confirm = async (pin: string): Promise<SecurityRequestResult> => {
    const action = pending;
    if (!action) return RESULT_ERROR;
    try {
      if (action.type === "global" || action.type === "disengage") {
        const engage = action.type === "global";
        const result = await client.setKillSwitch(engage, pin);
        if (!result.ok) return result;
        setPending(null);
        onKillSwitchChanged(engage);
        if (engage) onCutoff("global");
        resetSlider();
        return result;
      }
      const refused = await client.verifyPinForAction(pin);
      if (refused) return refused;
      // The cutoff counts only once the service has stored it.
      const stored = await client.saveSettings({ provider_killswitches: { [action.provider]: true } });
      if (!stored.ok) return stored;
      setPending(null);
      onCutoff(action.provider);
      resetSlider();
      return stored;
    } catch (error) {
      console.error(action.type === "disengage" ? "Disengage error:" : "Kill switch error:", error);
      resetSlider();
      return RESULT_ERROR;
    }
  };

  const entries = protocolEntries(burnData);
  const form = pending ? pinDialogForm(pending) : null;
  const glow = info.flashes && flash ? `0 0 36px ${info.glow}, inset 0 0 24px ${info.glow}` : `0 0 ${GLOW_BLUR}px ${info.glow}`;
  // Where the views paint on the CPU a steady glow is drawn once beside the
  // panel, which clips what overflows it; a flashing one stays a box-shadow.
  const drawn = glowDrawn(cpuPainted(window), window.devicePixelRatio) && !info.flashes;
  const steadyGlow = useMemo<Glow>(() => ({ color: info.glow, blur: GLOW_BLUR, radius: PANEL_RADIUS }), [info.glow]);
  const panel = useRef<HTMLElement>(null);
  const holder = useRef<HTMLDivElement>(null);
  return (
    <div class="defcon-holder" ref={holder}>
      {drawn ? <PanelGlow panel={panel} holder={holder} glow={steadyGlow} /> : null}
      <section
        ref={panel}
        class={`defcon-panel${info.level === 1 ? " scan" : ""}`}
        data-testid="defcon-panel"
        data-level={info.level}
        style={{ background: killSwitchActive ? "rgba(239,68,68,0.06)" : info.background, borderColor: info.color, boxShadow: drawn ? "none" : glow }}
      >
        <header class="defcon-head">
          <div
            class={`defcon-ring${info.flashes ? " flashing" : ""}${info.flashes && flash ? " dim" : ""}`}
            style={{ color: info.color, borderColor: info.color }}
          >
            {info.level}
          </div>
          <div class="defcon-title">
            <h2 style={{ color: info.color }}>{info.label}</h2>
            <span>{info.description}</span>
          </div>
          <div class="defcon-velocity" style={{ color: info.color }}>
            <b class={velocityText(burnVelocity) === "UNAVAILABLE" ? "unavailable" : ""} data-testid="defcon-velocity">
              {velocityText(burnVelocity)}
            </b>
            <small>TPM VELOCITY</small>
          </div>
        </header>
        <div class="defcon-bar" aria-hidden="true">
          {levelBar(info.level).map((s) => (
            <i key={s.level} class={s.lit ? "lit" : ""} style={s.lit ? { background: s.color, boxShadow: `0 0 8px ${s.color}` } : undefined} />
          ))}
        </div>
        {killSwitchActive ? (
          <div class="defcon-kill-banner" role="status">
            <span>⚡ GLOBAL KILL SWITCH ACTIVE — ALL TRAFFIC BLOCKED</span>
            <button type="button" onClick={() => setPending({ type: "disengage" })}>
              DISENGAGE
            </button>
          </div>
        ) : sliding ? (
          <div class="defcon-slider">
            <small>SLIDE TO ENGAGE EMERGENCY CUTOFF</small>
            <div class="defcon-track" ref={track} data-testid="cutoff-track">
              <div class="defcon-fill" style={{ width: `${knob + 20}px`, transition: dragging ? "none" : "width .3s ease-out" }} />
              <span class="defcon-track-text">▸▸▸ SLIDE TO ENGAGE EMERGENCY CUTOFF ▸▸▸</span>
              <div
                class="defcon-knob"
                data-testid="cutoff-knob"
                style={{ left: `${knob}px`, transition: dragging ? "none" : "left .3s ease-out" }}
                onPointerDown={beginDrag}
              >
                ⚡
              </div>
            </div>
          </div>
        ) : null}
        {protocolsOpen ? (
          <EmergencyProtocolsDialog
            entries={entries}
            onCutProvider={(provider) => choose({ type: "provider", provider })}
            onCutAll={() => choose({ type: "global" })}
            onCancel={() => {
              setProtocolsOpen(false);
              resetSlider();
            }}
          />
        ) : null}
        {pending && form ? (
          <SecurityPinDialog
            title={form.title}
            description={form.description}
            confirmColor={form.color}
            note={pinSet === false ? NO_MASTER_PIN_NOTE : null}
            onConfirm={confirm}
            onCancel={() => {
              setPending(null);
              resetSlider();
            }}
          />
        ) : null}
      </section>
    </div>
  );
}

interface EmergencyProtocolsDialogProps {
  entries: ReturnType<typeof protocolEntries>;
  onCutProvider(provider: string): void;
  onCutAll(): void;
  onCancel(): void;
}

export function EmergencyProtocolsDialog({ entries, onCutProvider, onCutAll, onCancel }: EmergencyProtocolsDialogProps) {
  return (
    <div class="burn-backdrop" role="dialog" aria-modal="true" aria-label="Emergency protocols">
      <div class="burn-dialog protocols" data-testid="protocols-dialog">
        <h3>⚠ EMERGENCY PROTOCOLS</h3>
        <p>SELECT WHICH PROVIDER TO CUT, OR ENGAGE GLOBAL SHUTOFF</p>
        {entries.map((e) => (
          <button key={e.provider} type="button" class="protocol-provider" data-provider={e.provider} onClick={() => onCutProvider(e.provider)}>
            <span style={{ color: e.color }}>{e.name}</span>
            <span>{e.tpmText}</span>
            <b>CUT ›</b>
          </button>
        ))}
        <button type="button" class="protocol-global" onClick={onCutAll}>
          ⚡ GLOBAL KILL SWITCH — CUT ALL TRAFFIC
        </button>
        <button type="button" class="protocol-cancel" onClick={onCancel}>
          STAND DOWN
        </button>
      </div>
    </div>
  );
}
