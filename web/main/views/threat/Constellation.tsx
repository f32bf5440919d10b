// The model constellation panel: a force-laid node per model, grouped by
// provider, with zoom, pan, hover and a click that locks one node's detail.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { ConstellationLayout } from "./constellation-layout";
import { drawConstellation } from "./constellation-draw";
import { constellationSourceLine, constellationStatus, nodeDetail, providerGroups } from "./constellation-texts";
import { REGISTRY } from "./registry";
import { nodeRadius, SOURCE_BADGES, type ConstellationNode, type NodeSource } from "./signal-model";
import { useCanvas } from "./useCanvas";

export function Constellation({ nodes, source, compact, motion }: { nodes: ConstellationNode[]; source: NodeSource; compact: boolean; motion: boolean }) {
  const empty = source === "empty";
  const height = empty ? (compact ? 200 : 260) : compact ? 300 : 520;
  // Made once, not on every render: a layout's force simulation asks the
  // engine for an animation frame as it is made.
  const [layout] = useState(() => new ConstellationLayout(900, height));
  const [zoom, setZoom] = useState(1);
  const [locked, setLocked] = useState<string | null>(null);
  const [hover, setHover] = useState<string | null>(null);
  const zoomed = useRef(false);
  const pan = useRef({ x: 0, y: 0 });
  const maxTokens = Math.max(1, ...nodes.filter((n) => n.tier !== "registered").map((n) => n.tokens));
  const radii = nodes.map((n) => nodeRadius(n, maxTokens, compact));
  useMemo(() => {
    // Settled before the first frame; the time it took is left as a user-timing entry.
    const began = performance.now();
    const ticks = layout.setNodes(nodes, radii);
    if (ticks > 0) performance.measure("vexa-constellation-settle", { start: began, detail: { nodes: nodes.length, ticks } });
  }, [nodes, compact]);
  useEffect(() => {
    if (source !== "simulated" && !zoomed.current) {
      zoomed.current = true;
      setZoom(1.12);
    }
  }, [source]);
  const byId = new Map(nodes.map((n) => [n.id, n]));
  const groups = providerGroups(nodes, REGISTRY);
  const ref = useCanvas(
    height,
    (ctx, w, h, t) => drawConstellation(ctx, w, h, t, { layout, byId, groups, source, empty, motion, zoom, pan: pan.current, locked, hover }),
    motion || !empty,
  );
  const toModel = (e: MouseEvent) => {
    const canvas = ref.current;
    if (!canvas) return { x: 0, y: 0 };
    const rect = canvas.getBoundingClientRect();
    const w = rect.width;
    return { x: (e.clientX - rect.left - w / 2 - pan.current.x) / zoom + w / 2, y: (e.clientY - rect.top - height / 2 - pan.current.y) / zoom + height / 2 };
  };
  const hit = (e: MouseEvent) => {
    const p = toModel(e);
    const found = [...layout.nodes].reverse().find((n) => Math.hypot((n.x ?? 0) - p.x, (n.y ?? 0) - p.y) <= n.radius + 5);
    return found?.id ?? null;
  };
  const active = nodes.filter((n) => n.tier !== "registered");
  const registered = nodes.length - active.length;
  const legend = compact ? groups.slice(0, 6) : groups;
  const high = active.filter((n) => n.severity > 0.6).length;
  const badge = SOURCE_BADGES[source];
  const shownId = hover ?? locked;
  const shown = shownId ? byId.get(shownId) : null;
  const statusText = constellationStatus(source, high);
  const bottom = constellationSourceLine(source, badge.label, nodes.length, active.length, registered);
  return (
    <>
      <div class="si-head">
        <h3 class="si-title">MODEL CONSTELLATION</h3>
        <span class="si-chip" style={{ color: badge.color }} data-source={source}>
          {badge.label}
        </span>
        {compact ? null : (
          <span class="si-foot">{`FORCE · ${source === "simulated" ? `${nodes.length} simulated` : `${active.length} / ${nodes.length}`} · ${zoom.toFixed(1)}x`}</span>
        )}
        <span class="si-foot">{statusText}</span>
        <span>
          <button type="button" class="si-btn" title="Zoom in" onClick={() => setZoom(Math.min(5.5, zoom * 1.45))}>
            +
          </button>
          <button type="button" class="si-btn" title="Zoom out" onClick={() => setZoom(Math.max(0.28, zoom / 1.45))}>
            −
          </button>
          <button
            type="button"
            class="si-btn"
            title="Reset view"
            onClick={() => {
              pan.current = { x: 0, y: 0 };
              setZoom(1);
            }}
          >
            ⌂
          </button>
        </span>
      </div>
      {!compact && !empty ? <div class="si-foot">SCROLL TO ZOOM · DRAG TO PAN · CLICK TO LOCK · DOUBLE-CLICK TO RESET</div> : null}
      <canvas
        ref={ref}
        class="si-canvas"
        style={{ height: `${height}px` }}
        data-panel-canvas="constellation"
        onWheel={(e) => {
          e.preventDefault();
          setZoom(Math.min(5.5, Math.max(0.28, zoom * (1 - 0.001 * e.deltaY))));
        }}
        onMouseMove={(e) => {
          if (e.buttons === 1) {
            pan.current = { x: pan.current.x + e.movementX, y: pan.current.y + e.movementY };
            return;
          }
          setHover(hit(e));
        }}
        onClick={(e) => {
          const id = hit(e);
          setLocked(id && id !== locked ? id : null);
        }}
        onDblClick={() => {
          pan.current = { x: 0, y: 0 };
          setZoom(1);
        }}
      />
      <div class="si-detail">{shown ? nodeDetail(shown, badge.label, !hover && !!locked, REGISTRY) : ""}</div>
      <div class="si-foot">{`${bottom}  ·  ZOOM: ${zoom.toFixed(2)}x`}</div>
      <div class="si-legend">
        {legend.map((g) => (
          <span key={g.provider} style={{ color: g.color }}>
            {`${g.name} ${source === "simulated" ? `${g.total} sim` : `${g.active}/${g.total}`}`}
          </span>
        ))}
        {compact && groups.length > 6 ? <span>{`+${groups.length - 6} MORE`}</span> : null}
      </div>
    </>
  );
}
