// The orbital burn trajectory: a comet per measured provider around a core
// that follows the DEFCON level. The parent keys it by app mode, so what it
// remembers starts afresh after a mode change.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { PROVIDER_META, cpuPainted, runPacedFrames, showFrameMs, useMotionState } from "../../../runtime/index";
import { admitBurnData } from "../../../modules/useCockpitProjectScope/index";
import { useProviderStore } from "../../core/provider-store-context";
import {
  burnModeLabel,
  canvasSize,
  frameStepSeconds,
  legendCost,
  legendEmptyText,
  measuredProviders,
  orbitConfig,
  orbitEntries,
  scopeProviders,
  titleDot,
} from "./orbit";
import { OrbitScene, type SceneInputs } from "./orbit-draw";
import { numberOr } from "../../../runtime/json";
import { PanelGlow } from "./PanelGlow";
import { glowDrawn } from "./panel-glow";
import { ORBIT_GLOW, ORBIT_HOT_GLOW } from "./styles";

export interface OrbitalBurnTrajectoryProps {
  burnData: unknown;
  defconLevel?: number;
  highlightProvider?: string | null;
  appMode?: string;
}

export function OrbitalBurnTrajectory({ burnData, defconLevel = 5, highlightProvider = null, appMode = "live" }: OrbitalBurnTrajectoryProps) {
  const store = useProviderStore();
  const state = store?.snapshot.state ?? null;
  const activeProviders = state?.activeProviders ?? [];
  const projects = (state?.projects as Record<string, unknown> | undefined) ?? null;
  const selectedAnalysis = state?.selectedAnalysisProjects ?? [];
  const [chosen, setChosen] = useState<string | null>(null);
  const remembered = useRef(new Set<string>());

  const admitted = admitBurnData(appMode, burnData);
  const slots = useMemo(() => orbitConfig(activeProviders, PROVIDER_META), [activeProviders.join("\u0000")]);
  const scope = scopeProviders(chosen, projects, selectedAnalysis, activeProviders);
  const measured = measuredProviders(admitted, scope, slots);
  for (const key of measured) remembered.current.add(key);
  const entries = orbitEntries(slots, remembered.current, measured, admitted);
  const mode = burnModeLabel(appMode, measured.length);
  const level = numberOr(defconLevel, 5);
  const hot = level <= 2;
  const active = entries.filter((e) => e.active);
  const dot = titleDot(mode.sourceLimited, level);

  const inputs = useRef<SceneInputs>({ entries, level, highlight: highlightProvider, sourceLimited: mode.sourceLimited });
  inputs.current = { entries, level, highlight: highlightProvider, sourceLimited: mode.sourceLimited };
  const wrap = useRef<HTMLDivElement>(null);
  const canvas = useRef<HTMLCanvasElement>(null);
  const scene = useMemo(() => new OrbitScene(), []);
  const motion = useMotionState();
  const size = useRef({ width: 560, height: 308 });

  // Sizes the canvas to its container, at the pixel ratio capped at 2.
  const sizeCanvas = (): CanvasRenderingContext2D | null => {
    const el = canvas.current;
    const box = wrap.current;
    if (!el || !box) return null;
    const style = getComputedStyle(box);
    const inner = box.clientWidth - Number.parseFloat(style.paddingLeft || "0") - Number.parseFloat(style.paddingRight || "0");
    const { width, height, ratio } = canvasSize(inner, window.devicePixelRatio);
    size.current = { width, height };
    if (el.width !== Math.round(width * ratio) || el.height !== Math.round(height * ratio)) {
      el.width = Math.round(width * ratio);
      el.height = Math.round(height * ratio);
      el.style.width = `${width}px`;
      el.style.height = `${height}px`;
    }
    const ctx = el.getContext("2d");
    ctx?.setTransform(ratio, 0, 0, ratio, 0, 0);
    return ctx;
  };

  useEffect(() => {
    let ctx = sizeCanvas();
    const onResize = () => {
      ctx = sizeCanvas();
    };
    window.addEventListener("resize", onResize);
    if (motion !== "on") {
      // Still picture: drawn now and again whenever the inputs change (below).
      return () => window.removeEventListener("resize", onResize);
    }
    const start = performance.now();
    let last = start;
    const pace = showFrameMs();
    const stop = runPacedFrames((now) => {
      const dt = frameStepSeconds(now - last, pace);
      last = now;
      if (ctx) scene.draw(ctx, size.current.width, size.current.height, inputs.current, dt, (now - start) / 1000, true);
    }, pace);
    return () => {
      stop();
      window.removeEventListener("resize", onResize);
    };
  }, [motion]);

  const stillKey = motion === "reduced" ? JSON.stringify([entries.map((e) => [e.key, e.active, e.tpm]), level, highlightProvider, mode.sourceLimited]) : "";
  useEffect(() => {
    if (motion !== "reduced") return;
    const ctx = sizeCanvas();
    if (!ctx) return;
    scene.settle(inputs.current);
    scene.draw(ctx, size.current.width, size.current.height, inputs.current, 0, 0, false);
  }, [motion, stillKey]);

  const projectNames = Object.keys(projects ?? {});
  // Where the views paint on the CPU the panel's glow is a canvas drawn once.
  const panel = useRef<HTMLElement>(null);
  const drawn = glowDrawn(cpuPainted(window), window.devicePixelRatio);
  return (
    <section ref={panel} class={`orbit-panel${hot ? " hot" : ""}${drawn ? " glow-drawn" : ""}`} data-testid="orbit-panel">
      {drawn ? <PanelGlow panel={panel} glow={hot ? ORBIT_HOT_GLOW : ORBIT_GLOW} /> : null}
      <header class="orbit-head">
        <span class={`orbit-dot${dot.pulses ? " pulsing" : ""}`} style={{ background: dot.color }} />
        <h3>ORBITAL BURN TRAJECTORY</h3>
        <span class="orbit-mode" data-testid="orbit-mode" style={{ color: mode.color }}>
          {mode.text}
        </span>
      </header>
      <div class="orbit-scopes">
        <button type="button" class={chosen === null ? "active" : ""} onClick={() => setChosen(null)}>
          ALL SCOPES
        </button>
        {projectNames.map((name) => (
          <button key={name} type="button" class={chosen === name ? "active" : ""} onClick={() => setChosen(name)}>
            {`PROJ: ${name.toUpperCase()}`}
          </button>
        ))}
      </div>
      <div class="orbit-canvas" ref={wrap}>
        <canvas ref={canvas} data-testid="orbit-canvas" aria-label="Orbital burn trajectory" />
      </div>
      <div class="orbit-legend" data-testid="orbit-legend">
        {active.length === 0 ? (
          <span class="orbit-legend-empty">{legendEmptyText(mode.sourceLimited)}</span>
        ) : (
          active.map((e) => (
            <span key={e.key} class="orbit-legend-item" style={{ opacity: highlightProvider && highlightProvider !== e.key ? 0.35 : 1 }}>
              <i style={{ background: e.color }} />
              {e.name}
              <b>{legendCost(e.cost)}</b>
            </span>
          ))
        )}
      </div>
    </section>
  );
}
