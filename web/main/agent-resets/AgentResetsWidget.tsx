// The top bar's "AGENT RESETS" widget: the 5-hour and 7-day countdowns of
// the coding agents, each slot on Auto (grounded telemetry) or pinned to a
// manual tracker that can be started and stopped from here.
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import {
  clearTrackerWindow,
  countdownText,
  resetTimeText,
  startTrackerWindow,
  useResetTrackers,
  type Tier,
  type UsageMap,
} from "../../modules/agent-tracker-strip/index";
import { setPacedInterval } from "../../runtime/index";
import { modeVisual } from "../core/nav";
import { PINS_KEY, TIERS, ownerLabel, readPins, resolveSlot, type AgentResetSlot, type Pins } from "./reset-slots";
import { RESETS_STYLES } from "./styles";

function storedPins(): Pins {
  try {
    return readPins(localStorage.getItem(PINS_KEY));
  } catch {
    return readPins(null);
  }
}

function SlotRow({ badge, slot, nowMs, onArm, onStop }: { badge: string; slot: AgentResetSlot; nowMs: number; onArm(): void; onStop(): void }) {
  const lit = slot.active || slot.pinned;
  return (
    <div class="ar-row" data-kind={slot.kind}>
      <span class="ar-badge" style={lit ? { color: slot.accent, borderColor: slot.accent } : undefined}>
        {badge}
      </span>
      <div class="ar-body">
        {slot.active ? (
          <>
            <div class="ar-main">
              <strong>{countdownText(slot.remaining)}</strong>
              {slot.pct !== null ? (
                <small>
                  {slot.pct}% {slot.pctWord}
                </small>
              ) : null}
            </div>
            <div class="ar-source">
              <i style={{ background: slot.sourceColor }} />
              <span style={{ color: slot.sourceColor }}>{slot.sourceLabel}</span>
              {slot.limitHit ? <span class="ar-limit">· LIMIT</span> : null}
              {slot.owner ? <span>· {slot.owner}</span> : null}
              {slot.resetAtSec !== null ? <span> · ↻{resetTimeText(slot.resetAtSec * 1000, nowMs)}</span> : null}
            </div>
          </>
        ) : slot.kind === "manual" && slot.pinned && slot.armable ? (
          <div class="ar-main">
            <strong>MANUAL</strong>
            <small>· {slot.owner} · idle</small>
          </div>
        ) : (
          <div class="ar-main ar-none">NO GROUNDED WINDOW</div>
        )}
      </div>
      {slot.kind === "manual" && slot.pinned ? (
        slot.armable ? (
          <button type="button" class="ar-arm" title="Arm this pinned manual timer to its preset" onClick={onArm}>
            START {slot.presetLabel}
          </button>
        ) : (
          <button type="button" class="ar-stop" title="Stop this pinned manual timer" onClick={onStop}>
            STOP
          </button>
        )
      ) : null}
    </div>
  );
}

export interface AgentResetsWidgetProps {
  appMode: string;
  usage: UsageMap;
  // The countdown clock runs only while the window is seen.
  visible: boolean;
}

export function AgentResetsWidget({ appMode, usage, visible }: AgentResetsWidgetProps) {
  const live = appMode === "live";
  const { store, update } = useResetTrackers();
  const trackers = live ? store.trackers : [];
  const [pins, setPins] = useState<Pins>(storedPins);
  // The clock is read every second while the window is seen; the widget
  // draws again only while a slot shows a countdown, the one text that
  // follows it. No slot starts counting by time alone (a countdown starts
  // from new usage, a tracker change or a pin, each a render of its own),
  // so an idle widget has nothing to draw until then, and a render reads
  // the clock's latest time.
  const clock = useRef(Date.now());
  const [, redraw] = useState(0);
  const counting = useRef(false);
  const [open, setOpen] = useState(false);
  const [place, setPlace] = useState<{ top: number; left: number; width: number } | null>(null);
  const box = useRef<HTMLDivElement>(null);
  const popover = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!visible) return undefined;
    clock.current = Date.now();
    redraw((n) => n + 1);
    return setPacedInterval(() => {
      clock.current = Date.now();
      if (counting.current) redraw((n) => n + 1);
    }, 1000);
  }, [visible]);

  const choosePin = (tier: Tier, value: string) => {
    const next = { ...pins, [tier]: value };
    setPins(next);
    try {
      localStorage.setItem(PINS_KEY, JSON.stringify(next));
    } catch {
      // storage unavailable: the pin lasts for this page only
    }
  };

  useLayoutEffect(() => {
    if (!open) return;
    const position = () => {
      const r = box.current?.getBoundingClientRect();
      if (!r) return;
      const left = Math.min(Math.max(8, r.left), Math.max(8, window.innerWidth - r.width - 8));
      setPlace({ top: r.bottom + 3, left, width: r.width });
    };
    position();
    const outside = (e: MouseEvent) => {
      const target = e.target as Node;
      if (box.current?.contains(target) || popover.current?.contains(target)) return;
      setOpen(false);
    };
    const escape = (e: KeyboardEvent) => {
      if (e.key === "Escape") setOpen(false);
    };
    window.addEventListener("resize", position);
    window.addEventListener("scroll", position, true);
    document.addEventListener("mousedown", outside);
    document.addEventListener("keydown", escape);
    return () => {
      window.removeEventListener("resize", position);
      window.removeEventListener("scroll", position, true);
      document.removeEventListener("mousedown", outside);
      document.removeEventListener("keydown", escape);
    };
  }, [open]);

  const visual = modeVisual(appMode);
  const anyPinned = pins.session !== "auto" || pins.weekly !== "auto";
  const now = clock.current;
  const slots = TIERS.map(({ tier }) => resolveSlot(tier, appMode, pins, trackers, usage, now));
  counting.current = slots.some((slot) => slot.active);
  return (
    <div
      class="agent-resets"
      ref={box}
      data-testid="agent-resets"
      title="Agent reset countdown — defaults to grounded Codex/Claude telemetry; pin a manual timer or return a slot to Auto"
      style={{ background: visual.softBackground, borderColor: visual.border }}
    >
      <style>{RESETS_STYLES}</style>
      <div class="ar-head">
        <span>AGENT RESETS{anyPinned ? " · PINNED" : ""}</span>
        <button
          type="button"
          class="ar-more"
          title="Pin a slot to a manual timer or return it to Auto"
          aria-label="Configure reset slots"
          aria-expanded={open}
          onClick={() => setOpen(!open)}
        >
          ⋯
        </button>
      </div>
      {TIERS.map(({ tier, badge }, i) => {
        const slot = slots[i];
        return (
          <div key={tier} class={i > 0 ? "ar-divided" : undefined}>
            <SlotRow
              badge={badge}
              slot={slot}
              nowMs={now}
              onArm={() => slot.pinId && update((s) => startTrackerWindow(s, slot.pinId as string, tier, Date.now()))}
              onStop={() => slot.pinId && update((s) => clearTrackerWindow(s, slot.pinId as string, tier, Date.now()))}
            />
          </div>
        );
      })}
      {open && place ? (
        <div
          class="ar-popover"
          ref={popover}
          role="dialog"
          aria-label="Agent reset slot sources"
          style={{ top: `${place.top}px`, left: `${place.left}px`, width: `${place.width}px` }}
        >
          <p>Slot source · Auto = grounded telemetry</p>
          {TIERS.map(({ tier, badge, title }) => (
            <div class="ar-choice" key={tier}>
              <span>
                {badge} · {title}
              </span>
              <div>
                <button
                  type="button"
                  aria-pressed={pins[tier] === "auto"}
                  title="Use the nearest grounded automated reset window"
                  onClick={() => choosePin(tier, "auto")}
                >
                  AUTO
                </button>
                {trackers.map((t) => (
                  <button
                    type="button"
                    key={t.id}
                    aria-pressed={pins[tier] === t.id}
                    title={`Pin ${t.name}'s manual ${tier} timer to this slot`}
                    onClick={() => choosePin(tier, t.id)}
                  >
                    {ownerLabel(t.name)}
                  </button>
                ))}
              </div>
            </div>
          ))}
        </div>
      ) : null}
    </div>
  );
}
