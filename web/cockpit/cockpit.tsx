// The detached Full cockpit page: the packet drawn in one of five forms
// inside the shell material, with the header, sync chip, MINI and hide.
import { useEffect, useRef, useState } from "preact/hooks";
import { decidePlaybackOwner, emptyPlaybackState } from "../modules/useVexaCockpitState/index";
import { hideDetachedCockpit, installDragRegion, isDesktopShell, markSurfaceBooted, mountPage, openMiniCockpit } from "../runtime/index";
import { useDriverPing } from "../modules/cockpit-surface-capabilities/index";
import { AgentTrackerStrip } from "../modules/AgentTrackerStrip/index";
import { FormBody, PulseRailView, SubHeader } from "./full/forms";
import { installFullCockpitStyles } from "./full/styles";
import { useFullCockpit, type FullCockpit } from "./full/useFullCockpit";
import type { CockpitPacket } from "./full/packet";

// The whole page moves the window; buttons veto a drag by themselves.
const DRAG_REGION = { WebkitAppRegion: "drag" } as Record<string, string>;
const DIM_STAGE_1_MS = 8500;
const DIM_STAGE_2_MS = 18000;

// Horizon dims its data layer after a quiet spell; any activity or a change
// of a key readout brings it back.
function useLaidBackStage(p: CockpitPacket, frame: { current: HTMLElement | null }): number {
  const enabled = p.themeId === "horizon" && p.horizon.laidBackEnabled;
  const [stage, setStage] = useState(0);
  const watched = [
    p.model.label,
    p.defcon.value,
    p.budgetPressure.label,
    p.runway.value,
    p.requests.value,
    p.contextSummary.value,
    p.sync.label,
    p.posturePill?.label ?? "",
  ].join("|");
  useEffect(() => {
    if (!enabled) {
      setStage(0);
      return undefined;
    }
    let timers: ReturnType<typeof setTimeout>[] = [];
    let held = false;
    const restart = () => {
      timers.forEach(clearTimeout);
      setStage(0);
      if (held) return;
      timers = [setTimeout(() => setStage(1), DIM_STAGE_1_MS), setTimeout(() => setStage(2), DIM_STAGE_2_MS)];
    };
    const hold = (on: boolean) => () => {
      held = on;
      restart();
    };
    const el = frame.current;
    const enter = hold(true);
    const leave = hold(false);
    el?.addEventListener("pointerenter", enter);
    el?.addEventListener("pointerleave", leave);
    el?.addEventListener("focusin", enter);
    el?.addEventListener("focusout", leave);
    const events = ["pointermove", "pointerdown", "keydown", "focus"];
    events.forEach((e) => window.addEventListener(e, restart));
    document.addEventListener("visibilitychange", restart);
    restart();
    return () => {
      timers.forEach(clearTimeout);
      el?.removeEventListener("pointerenter", enter);
      el?.removeEventListener("pointerleave", leave);
      el?.removeEventListener("focusin", enter);
      el?.removeEventListener("focusout", leave);
      events.forEach((e) => window.removeEventListener(e, restart));
      document.removeEventListener("visibilitychange", restart);
    };
  }, [enabled, watched]);
  return stage;
}

// Rail playback: one owner at a time, asked again whenever its wait ends.
function useRailPlayback(p: CockpitPacket): boolean {
  const rail = p.prismPulseRail;
  const visible = p.themeId === "prism" && rail.visible;
  const n = rail.items.length;
  const traversalS = rail.railOnly ? Math.max(32, 12 * n, 13 * n) : Math.max(32, 12 * n);
  const traversalMs = Math.ceil(traversalS * rail.playbackCycles * 1000) + 700;
  const key = `${rail.railOnly ? "rail-only" : "embedded"}:${rail.playbackKey}`;
  const state = useRef(emptyPlaybackState());
  const [playing, setPlaying] = useState(false);
  const [tick, setTick] = useState(0);
  useEffect(() => {
    const decision = decidePlaybackOwner(state.current, { visible, playbackKey: visible ? key : "", traversalMs, nowMs: Date.now() });
    state.current = decision.state;
    setPlaying(decision.playing);
    if (decision.waitMs <= 0) return undefined;
    const timer = setTimeout(() => setTick((t) => t + 1), decision.waitMs);
    return () => clearTimeout(timer);
  }, [visible, key, traversalMs, tick]);
  useEffect(() => {
    document.documentElement.style.setProperty("--vexa-rail-s", `${traversalS}s`);
    document.documentElement.style.setProperty("--vexa-rail-cycles", String(rail.playbackCycles));
  }, [traversalS, rail.playbackCycles]);
  return playing;
}

function switchToMini(c: FullCockpit): void {
  c.prefs.updatePref("miniVisualForm", c.packet.themeId);
  const run = async () => {
    if (isDesktopShell()) {
      await openMiniCockpit();
      await hideDetachedCockpit();
    } else {
      window.close();
    }
  };
  run().catch((error) => console.error("Failed to switch detached Full cockpit to Mini:", error));
}

function hide(): void {
  const run = async () => {
    if (isDesktopShell()) await hideDetachedCockpit();
    else window.close();
  };
  run().catch((error) => console.error("Failed to hide detached cockpit:", error));
}

function CockpitPage() {
  const c = useFullCockpit();
  const p = c.packet;
  const frame = useRef<HTMLDivElement | null>(null);
  const stage = useLaidBackStage(p, frame);
  const railPlaying = useRailPlayback(p);
  const ping = useDriverPing(c.signal.driver, c.prefs.prefs.enablePingLight !== false);
  const s = c.signal;

  if (p.themeId === "prism" && p.prismPulseRail.railOnlyArmed) {
    return (
      <div class="vexa-full-rail-only" data-form="prism" data-rail-only="true">
        <PulseRailView p={p} playing={railPlaying} />
      </div>
    );
  }
  const pilotColor = ping.visible ? s.driver.palette.accent : p.mode.dot;
  return (
    <div style={{ width: "100%", height: "100%", display: "flex", flexDirection: "column", background: c.shell.viewportBackground, ...DRAG_REGION }}>
      <div
        ref={frame}
        class={`vexa-full-frame ${c.shell.classNames.join(" ")}`}
        data-form={p.themeId}
        data-mode={c.appMode}
        style={{
          ...c.shell.styleVars,
          background: c.shell.backgroundLayers,
          borderRadius: `${c.shell.borderRadius}px`,
          backdropFilter: c.shell.backdropFilter,
          boxShadow: c.shell.boxShadow,
          opacity: c.shell.opacity,
        }}
      >
        {s.api.visible && (
          <div class="vexa-full-edge" style={{ left: 0, top: 0, bottom: 0, width: "2px", background: s.api.palette.line, opacity: s.api.weight }} />
        )}
        {s.frontier.visible && (
          <div class="vexa-full-edge" style={{ right: 0, top: 0, bottom: 0, width: "2px", background: s.frontier.palette.line, opacity: s.frontier.weight }} />
        )}
        {(s.alert.visible || s.notification.visible) && (
          <div
            class="vexa-full-edge"
            style={{
              left: 0,
              right: 0,
              bottom: 0,
              height: "2px",
              background: (s.alert.visible ? s.alert : s.notification).palette.line,
              opacity: (s.alert.visible ? s.alert : s.notification).weight,
            }}
          />
        )}
        {s.driver.visible && <div class="vexa-full-edge" style={{ left: 0, right: 0, top: 0, height: "2px", background: s.driver.palette.line }} />}
        <div class="vexa-full-header">
          <span
            class={`vexa-full-pilot${ping.pulsing ? " ping" : c.live ? " live" : ""} vexa-full-motion`}
            style={{ background: pilotColor }}
            title={ping.visible ? s.driver.label : c.modeNote}
          />
          <span class="vexa-full-title">VEXA COCKPIT</span>
          <span class="vexa-full-chip" style={{ color: p.mode.accent, borderColor: p.mode.border, background: p.mode.background }} data-mode-chip>
            {p.mode.label}
          </span>
          {p.projectViewBadge?.active && (
            <span
              class="vexa-full-chip"
              style={{ color: p.projectViewBadge.color ?? "#7DD3FC" }}
            >{`${p.projectViewBadge.label} ${p.projectViewBadge.value}`}</span>
          )}
          {p.posturePill && (
            <span class="vexa-full-chip" style={{ color: p.posturePill.tone }} title={p.posturePill.title} data-posture>
              {p.posturePill.label}
            </span>
          )}
          <span class="vexa-full-spacer" />
          <button
            type="button"
            class="vexa-full-btn"
            data-no-drag="true"
            title="Switch this Full cockpit to its matching Mini form"
            onClick={() => switchToMini(c)}
          >
            MINI
          </button>
          <button type="button" class="vexa-full-btn round" data-no-drag="true" title="Hide detached cockpit" aria-label="Hide detached cockpit" onClick={hide}>
            ×
          </button>
        </div>
        <SubHeader formLabel={p.themeLabel} sync={c.sync} />
        <FormBody p={p} dimStage={stage} railPlaying={railPlaying} />
      </div>
      {c.showAgentTracker && <AgentTrackerStrip variant="full" liveTelemetryEnabled={c.live} />}
    </div>
  );
}

installFullCockpitStyles();
installDragRegion();
markSurfaceBooted();
mountPage("cockpit-root", <CockpitPage />);
