// The two canvas maps. Each keeps its scene of the last frame for clicks.
import { useMemo, useRef, useState } from "preact/hooks";
import type { ProjectListEntry } from "../../shared";
import { canvasCache } from "./canvas-kit";
import { providerFocusTexts } from "./captions";
import { constellationHit, constellationLayout, drawConstellation, placeConstellation, type ConstellationScene } from "./constellation-scene";
import type { NexusEnv } from "./env";
import { galaxyPosture } from "./galaxy-layout";
import { drawGalaxy, galaxyHit, galaxyLayout, placeGalaxy, type GalaxyProject, type GalaxyScene } from "./galaxy-scene";
import { useCanvasMap } from "./useCanvasMap";

interface MapProps {
  env: NexusEnv;
  projects: ProjectListEntry[];
  selected: string | null;
  onSelect(name: string | null): void;
}

function usePointer(map: { canvasRef: { current: HTMLCanvasElement | null } }) {
  return (e: MouseEvent): { x: number; y: number } | null => {
    const canvas = map.canvasRef.current;
    if (!canvas) return null;
    const rect = canvas.getBoundingClientRect();
    return { x: e.clientX - rect.left, y: e.clientY - rect.top };
  };
}

export function ConstellationMap({ env, projects, selected, onSelect }: MapProps) {
  const scene = useRef<ConstellationScene | null>(null);
  const cache = useMemo(() => canvasCache(), []);
  const colors = useMemo(() => Object.fromEntries(Object.entries(env.registry).map(([k, r]) => [k, r.color])), [env.registry]);
  const key = JSON.stringify([projects.map((p) => [p.name, p.active, p.spent, p.limit, p.color, p.shape, p.icon, p.logo]), selected]);
  const map = useCanvasMap((ctx, _size, now) => {
    scene.current = placeConstellation(layout, map.reducedMotion, now);
    drawConstellation(ctx, cache, scene.current, selected);
  }, key);
  const layout = useMemo(
    () => constellationLayout({ projects, width: map.size.width, height: map.size.height, selected, providerColors: colors }),
    [projects, selected, colors, map.size],
  );
  cache.onImageLoad = map.redraw;
  const point = usePointer(map);
  return (
    <div class="nexus-map" ref={map.boxRef} data-map="constellation">
      <canvas
        ref={map.canvasRef}
        aria-label="PROJECTS NEXUS"
        onClick={(e) => {
          const at = point(e);
          if (at && scene.current) onSelect(constellationHit(scene.current, at.x, at.y));
        }}
      />
    </div>
  );
}

export function GalaxyMap({ env, projects, selected, onSelect }: MapProps) {
  const scene = useRef<GalaxyScene | null>(null);
  const cache = useMemo(() => canvasCache(), []);
  const [selectedAt, setSelectedAt] = useState(() => performance.now());
  const [focus, setFocus] = useState<string | null>(null);
  const galaxy: GalaxyProject[] = projects.map((entry) => {
    const budget = env.budgetOf(entry.name, entry.limit);
    return {
      entry: { ...entry, limit: budget.limit },
      limitsDisabled: budget.limitsDisabled,
      warning: budget.source === "enforced_limits_v1" ? budget.warning : null,
    };
  });
  const key = JSON.stringify([
    galaxy.map((g) => [g.entry.name, g.entry.active, g.entry.spent, g.entry.limit, g.limitsDisabled, g.warning, g.entry.logo]),
    selected,
    focus,
  ]);
  const map = useCanvasMap((ctx, _size, now) => {
    scene.current = placeGalaxy(layout, { selectedAt, reducedMotion: map.reducedMotion }, now);
    drawGalaxy(ctx, cache, scene.current, focus);
  }, key);
  // Built again only when what it shows changes: the projects, their
  // budgets (in the key), the selection or the canvas size.
  const layout = useMemo(
    () => galaxyLayout({ projects: galaxy, width: map.size.width, height: map.size.height, appMode: env.appMode, registry: env.registry, selected }),
    [projects, key, env.appMode, env.registry, map.size],
  );
  cache.onImageLoad = map.redraw;
  const point = usePointer(map);
  const select = (name: string | null) => {
    setSelectedAt(performance.now());
    setFocus(null);
    onSelect(name);
  };
  const chosen = layout.chosen >= 0 ? layout.stars[layout.chosen] : null;
  const planet = focus && chosen ? (chosen.system.planets.find((p) => p.key === focus) ?? null) : null;
  const texts = planet ? providerFocusTexts(env.appMode, planet.moons, planet.tpm) : null;
  return (
    <div class="nexus-map" ref={map.boxRef} data-map="galaxy" data-posture={galaxyPosture(projects.length)}>
      <canvas
        ref={map.canvasRef}
        aria-label="Project galaxy"
        onClick={(e) => {
          const at = point(e);
          if (!at || !scene.current) return;
          const hit = galaxyHit(scene.current, at.x, at.y);
          if (hit.kind === "planet") setFocus(focus === hit.key ? null : hit.key);
          else if (hit.kind === "star") select(hit.name);
          else if (focus) setFocus(null);
          else select(null);
        }}
      />
      {planet && texts ? (
        <div class="nexus-dock floating" style={{ top: "auto", bottom: "40px", left: "16px", right: "auto", width: "260px", padding: "12px" }}>
          <div class="nexus-row">
            <small>{"PROVIDER FOCUS //"}</small>
            <button type="button" class="nexus-btn" title="Back to project focus" onClick={() => setFocus(null)}>
              ✕
            </button>
          </div>
          <strong>{planet.name}</strong>
          <p>{texts.assigned}</p>
          {planet.moons.length > 0 ? <p>{planet.moons.join(" · ")}</p> : null}
          <p>{texts.telemetry}</p>
        </div>
      ) : null}
    </div>
  );
}
