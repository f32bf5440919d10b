// The cockpit HUD: a small floating panel over the main window, opened from
// the Strip. It can be dragged (after 4 px, kept inside the window), pinned
// (Escape then leaves it open), dimmed and expanded; its place, opacity and
// pin are kept in local storage. Nothing is drawn while it is closed.
import { createPortal } from "preact/compat";
import { useEffect, useRef, useState } from "preact/hooks";
import { isDesktopShell, openDetachedCockpit, usePacedPulse } from "../../runtime/index";
import { costNote, formatUsd } from "../../modules/useCockpitProjectScope/index";
import { useDriverPing } from "../../modules/cockpit-surface-capabilities/index";
import {
  HUD_GAUGES,
  HUD_PLACEMENT_KEY,
  clampHudPosition,
  dragStarted,
  hudBudgetBar,
  hudGaugeText,
  hudPalette,
  policyChips,
  readHudPlacement,
  soonestLimitTimer,
  type HudPlacement,
} from "./strip-model";
import { AlertBanner } from "./CockpitStrip";
import { budgetAlertBanner } from "../../modules/useCockpitProjectScope/index";
import type { SurfaceCells } from "./surface-cells";
import type { CockpitInputs } from "./cockpit-inputs";

const OPEN_TIMEOUT_MS = 4000;
const TIMER_TICK_MS = 30_000;

function readPlacement(): HudPlacement {
  try {
    return readHudPlacement(localStorage.getItem(HUD_PLACEMENT_KEY));
  } catch {
    return readHudPlacement(null);
  }
}

function MiniGauge({ label, value, max, color }: { label: string; value: number | null; max: number; color: string }) {
  const r = 20;
  const length = 2 * Math.PI * r * 0.75;
  const fill = value === null || value <= 0 ? 0 : Math.min(value / max, 1);
  return (
    <span class="hud-gauge" data-gauge={label}>
      <svg width="52" height="52" viewBox="0 0 52 52" aria-hidden="true">
        <circle
          cx="26"
          cy="26"
          r={r}
          fill="none"
          stroke="rgba(255,255,255,0.1)"
          stroke-width="5"
          stroke-dasharray={`${length} 999`}
          transform="rotate(135 26 26)"
          stroke-linecap="round"
        />
        <circle
          cx="26"
          cy="26"
          r={r}
          fill="none"
          stroke={color}
          stroke-width="5"
          stroke-dasharray={`${length * fill} 999`}
          transform="rotate(135 26 26)"
          stroke-linecap="round"
        />
        <text x="26" y="30" text-anchor="middle" fill="#F8FAFC" class="hud-gauge-text">
          {hudGaugeText(value)}
        </text>
      </svg>
      <small>{label}</small>
    </span>
  );
}

// The driver a closed HUD pings with: none.
const NO_DRIVER = { visible: false, eventKey: "", pingEligible: false };

export interface CockpitHudProps {
  input: CockpitInputs;
  // Null while the HUD is closed: its cells are built only when it shows.
  cells: SurfaceCells | null;
  open: boolean;
  motion: boolean;
  onClose(): void;
}

export function CockpitHud({ input, cells, open, motion, onClose }: CockpitHudProps) {
  const [placement, setPlacement] = useState<HudPlacement>(readPlacement);
  const [expanded, setExpanded] = useState(false);
  const [opening, setOpening] = useState(false);
  const [, setTick] = useState(0);
  const drag = useRef<{ x: number; y: number; left: number; top: number; moving: boolean } | null>(null);
  const ping = useDriverPing(cells?.signal.driver ?? NO_DRIVER, motion && open && cells !== null);
  const raised = usePacedPulse(ping.pulsing);

  const store = (next: HudPlacement) => {
    setPlacement(next);
    try {
      localStorage.setItem(HUD_PLACEMENT_KEY, JSON.stringify(next));
    } catch {
      // The placement lasts for this page only.
    }
  };
  const placementRef = useRef(placement);
  placementRef.current = placement;

  useEffect(() => {
    if (!open) return undefined;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape" && !placementRef.current.pinned) onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [open]);

  // The limit timer's text moves on every 30 s while the HUD is open and seen.
  useEffect(() => {
    if (!open || !motion) return undefined;
    const timer = setInterval(() => setTick((n) => n + 1), TIMER_TICK_MS);
    return () => clearInterval(timer);
  }, [open, motion]);

  if (!open || cells === null || typeof document === "undefined") return null;

  const startDrag = (clientX: number, clientY: number, target: EventTarget | null) => {
    if (target instanceof Element && target.closest("[data-no-drag]")) return;
    drag.current = { x: clientX, y: clientY, left: placement.position.x, top: placement.position.y, moving: false };
    const move = (x: number, y: number) => {
      const d = drag.current;
      if (!d) return;
      if (!d.moving && !dragStarted(x - d.x, y - d.y)) return;
      d.moving = true;
      const position = clampHudPosition(d.left + x - d.x, d.top + y - d.y, { width: window.innerWidth, height: window.innerHeight });
      setPlacement({ ...placementRef.current, position });
    };
    const onMouse = (e: MouseEvent) => move(e.clientX, e.clientY);
    const onTouch = (e: TouchEvent) => e.touches[0] && move(e.touches[0].clientX, e.touches[0].clientY);
    const end = () => {
      const moved = drag.current?.moving === true;
      drag.current = null;
      window.removeEventListener("mousemove", onMouse);
      window.removeEventListener("touchmove", onTouch);
      window.removeEventListener("mouseup", end);
      window.removeEventListener("touchend", end);
      if (moved) store(placementRef.current);
    };
    window.addEventListener("mousemove", onMouse);
    window.addEventListener("touchmove", onTouch);
    window.addEventListener("mouseup", end);
    window.addEventListener("touchend", end);
  };

  const live = input.appMode === "live";
  const palette = hudPalette(input.appMode, input.killSwitchActive);
  const driver = cells.signal.driver;
  const model = cells.structural.find((c) => c.id === "CurrentModel");
  const sourceBadge = cells.structural.find((c) => c.id === "SourceBadge");
  const modelText = model && model.value !== "--" ? model.value : live ? "--" : "DEMO";
  const chips = policyChips({ killSwitchActive: input.killSwitchActive, alertLevel: input.alert?.level ?? null }, input.flightRules);
  const banner = budgetAlertBanner(input.appMode, input.alert, input.killSwitchActive, input.snapshot.notificationSummary as never);
  const timer = soonestLimitTimer(input.frontierLimits, Date.now());
  const shell = isDesktopShell();
  const selectedIds = new Set(cells.cells.map((c) => c.id));
  const bar = hudBudgetBar(input.monthSpend, input.enforcement, input.budgetLimit, formatUsd(input.budgetLimit));
  const lit = driver.visible ? driver.palette.accent : palette.label;

  const openDetached = async () => {
    if (opening || !shell) return;
    setOpening(true);
    const release = setTimeout(() => setOpening(false), OPEN_TIMEOUT_MS);
    try {
      await openDetachedCockpit();
      onClose();
    } catch (error) {
      console.error("Failed to open detached cockpit:", error);
    } finally {
      clearTimeout(release);
      setOpening(false);
    }
  };

  const rows = cells.cells.filter((c) => !["Spend", "RPM", "TPM", "Defcon"].includes(c.id));
  const hud = (
    <div
      class={`cockpit-hud${motion ? "" : " motion-paused"}`}
      data-testid="cockpit-hud"
      data-pinned={String(placement.pinned)}
      style={{ left: `${placement.position.x}px`, top: `${placement.position.y}px`, opacity: placement.opacity, borderColor: palette.border }}
      onMouseDown={(e) => e.button === 0 && startDrag(e.clientX, e.clientY, e.target)}
      onTouchStart={(e) => e.touches[0] && startDrag(e.touches[0].clientX, e.touches[0].clientY, e.target)}
    >
      <header class="hud-head">
        <span
          class={`hud-pilot${ping.pulsing ? " ping" : ""}${raised ? " raised" : ""}`}
          title={driver.visible ? driver.label : "Cockpit signal"}
          style={{ background: lit, boxShadow: `0 0 8px ${lit}` }}
        />
        <b style={{ color: palette.label }}>COCKPIT</b>
        <span class="hud-model">{modelText}</span>
        {sourceBadge && sourceBadge.value !== "--" ? <span class="hud-badge">{sourceBadge.value}</span> : null}
        {cells.badge.active ? <span class="hud-badge" title={cells.badge.detail}>{`${cells.badge.label} ${cells.badge.value}`}</span> : null}
        <span class="hud-controls" data-no-drag="true">
          <button
            type="button"
            class="hud-detach"
            disabled={!shell}
            title={shell ? "Open the detached cockpit window" : "Detached cockpit is available in the desktop app"}
            onClick={() => void openDetached()}
          >
            {opening ? "Opening..." : "Open Detached Cockpit"}
          </button>
          <input
            type="range"
            min="0.4"
            max="1"
            step="0.05"
            title="HUD Opacity"
            value={placement.opacity}
            style={{ accentColor: palette.slider }}
            onInput={(e) => store({ ...placement, opacity: Number((e.target as HTMLInputElement).value) })}
          />
          <button
            type="button"
            class="hud-pin"
            title={placement.pinned ? "Unpin (ESC to close)" : "Pin (stays open)"}
            onClick={() => store({ ...placement, pinned: !placement.pinned })}
          >
            📌
          </button>
          <button type="button" class="hud-expand" title={expanded ? "Compact" : "Expand"} onClick={() => setExpanded(!expanded)}>
            {expanded ? "▾" : "▸"}
          </button>
          <button type="button" class="hud-close" title="Close HUD" onClick={onClose}>
            ✕
          </button>
        </span>
      </header>
      <div class="hud-main">
        {selectedIds.has("Spend") ? (
          <span class="hud-budget" title={costNote(input.monthSpend.partial)}>
            <b style={{ color: cells.spendTone }}>{formatUsd(input.monthSpend.amount)}</b>
            {bar.percentText !== null ? <small>{bar.percentText}</small> : null}
            <span class="hud-bar">
              <i style={{ width: `${bar.width}%`, background: bar.color }} />
            </span>
            <small>{bar.caption}</small>
          </span>
        ) : null}
        {selectedIds.has("RPM") ? (
          <MiniGauge label="RPM" value={input.snapshot.liveRPM as number | null} max={HUD_GAUGES.rpm.max} color={HUD_GAUGES.rpm.color} />
        ) : null}
        {selectedIds.has("TPM") ? (
          <MiniGauge label="TPM" value={input.snapshot.liveTPM as number | null} max={HUD_GAUGES.tpm.max} color={HUD_GAUGES.tpm.color} />
        ) : null}
        {cells.cells
          .filter((c) => c.id === "Defcon")
          .map((c) => (
            <span key={c.id} class={`hud-defcon${c.pulse ? " pulse" : ""}`} style={{ color: c.tone, borderColor: c.tone }}>
              <b>{c.value}</b>
              <small>{c.label}</small>
            </span>
          ))}
        {rows.map((c) => (
          <span key={c.id} class="hud-cell" title={c.title}>
            <small>{c.label}</small>
            <b style={{ color: c.tone }}>{c.value}</b>
          </span>
        ))}
        {chips.map((chip) => (
          <span key={chip.label} class={`hud-chip ${chip.tone}`}>
            {chip.label}
          </span>
        ))}
        {banner ? <AlertBanner banner={banner} /> : null}
        {timer ? (
          <span class="hud-timer" style={{ color: timer.color }}>
            {timer.platform} {timer.text}
          </span>
        ) : null}
      </div>
      {expanded ? (
        <div class="hud-expanded">
          {cells.cells.map((c) => (
            <div key={c.id} class="hud-row">
              <span>{c.label}</span>
              <b style={{ color: c.tone }}>{c.value}</b>
            </div>
          ))}
          <div class="hud-row">
            <span>BUDGET MODE</span>
            <b style={{ color: input.enforcement ? "#10B981" : "#A78BFA" }}>{input.enforcement ? "ENFORCED" : "MONITOR"}</b>
          </div>
          <div class="hud-row">
            <span>DATA SOURCE</span>
            {/* Verified only while the collectors' readout is current; an unreachable service never reads as verified. */}
            <b>{!live ? "DEMO" : cells.readout.stale ? cells.readout.text : "API VERIFIED"}</b>
          </div>
          {model ? (
            <div class="hud-row">
              <span>{model.sourceLabel ? `${model.sourceLabel} MODEL` : "ACTIVE MODEL"}</span>
              <b>{modelText}</b>
            </div>
          ) : null}
          {!live ? <p class="hud-demo-note">◆ DEMO DATA — NOT LIVE TELEMETRY</p> : null}
        </div>
      ) : null}
    </div>
  );
  return createPortal(hud, document.body);
}
