// The flow topology panel: projects, the Vexa hub and providers joined by
// token and cost edges; hovering a box lights what it routes to and a click
// locks its detail line. A change of the node set starts the particles afresh.
import { useEffect, useRef, useState } from "preact/hooks";
import { drawFlow, type Particle } from "./flow-draw";
import { flowDetail, flowGeometry, flowNodeAt } from "./flow-layout";
import { flowFooter, type FlowModel, type TelemetryStatus } from "./signal-model";
import { useCanvas } from "./useCanvas";

export function Flow({
  model,
  status,
  compact,
  motion,
  view,
  setView,
}: {
  model: FlowModel;
  status: TelemetryStatus;
  compact: boolean;
  motion: boolean;
  view: string;
  setView(v: string): void;
}) {
  const height = compact ? 300 : 520;
  const particles = useRef<Particle[]>([]);
  const credit = useRef<number[]>([]);
  const last = useRef(0);
  const [hovered, setHovered] = useState<string | null>(null);
  const [lockedNode, setLockedNode] = useState<string | null>(null);
  const focus = hovered ?? lockedNode;
  const nodeSet = `${model.providers.map((p) => p.providerId).join(",")}|${model.projects.map((p) => p.name).join(",")}|${status.label}`;
  useEffect(() => {
    particles.current = [];
    credit.current = [];
    setLockedNode(null);
    setHovered(null);
  }, [nodeSet]);
  const hitNode = (e: MouseEvent): string | null => {
    const canvas = e.currentTarget as HTMLCanvasElement;
    const rect = canvas.getBoundingClientRect();
    return flowNodeAt(flowGeometry(model, compact, rect.width, height), e.clientX - rect.left, e.clientY - rect.top);
  };
  const ref = useCanvas(height, (ctx, w, h, t) => drawFlow(ctx, w, h, t, { model, status, compact, motion, view, focus }, { particles, credit, last }), true);
  return (
    <>
      <div class="si-head">
        <h3 class="si-title">FLOW TOPOLOGY</h3>
        <span class="si-chip" style={{ color: status.color }}>
          {status.label}
        </span>
        <span>
          {(
            [
              ["BOTH", "Show token velocity and cost flow together"],
              ["TOKEN", "Token velocity only"],
              ["COST", "Cost window flow only"],
            ] as const
          ).map(([v, tip]) => (
            <button key={v} type="button" class="si-btn" style={{ color: view === v ? "#22D3EE" : "#94A3B8" }} title={tip} onClick={() => setView(v)}>
              {v}
            </button>
          ))}
        </span>
      </div>
      <canvas
        ref={ref}
        class="si-canvas"
        style={{ height: `${height}px` }}
        data-panel-canvas="flow"
        onMouseMove={(e) => setHovered(hitNode(e))}
        onMouseLeave={() => setHovered(null)}
        onClick={(e) => {
          const id = hitNode(e);
          setLockedNode(id && id !== lockedNode ? id : null);
        }}
      />
      <div class="si-detail" data-flow-detail>
        {focus ? `${lockedNode && !hovered ? "LOCKED · " : ""}${flowDetail(model, focus)}` : ""}
      </div>
      {model.providers.length > 0 && model.projects.length === 0 ? <div class="si-foot">No active projects · Configure routing in Projects</div> : null}
      <div class="si-legend">
        <span style={{ color: "#22D3EE" }}>TOKEN VELOCITY</span>
        <span style={{ color: "#F97316" }}>COST WINDOW</span>
        {compact ? null : <span>CONFIGURED · NO MEASURED FLOW</span>}
      </div>
      <div class="si-foot" data-flow-footer>
        {flowFooter(model, status)}
      </div>
    </>
  );
}
