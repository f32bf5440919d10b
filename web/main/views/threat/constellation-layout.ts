// The constellation's force layout: nodes pulled toward their provider's
// anchor on an ellipse, pushed apart and kept from overlapping. A new node
// set settles before its first frame; surviving nodes keep their places.
import { forceCenter, forceCollide, forceManyBody, forceSimulation, forceX, forceY, type Simulation, type SimulationNodeDatum } from "d3-force";
import { stringHash, type ConstellationNode } from "./signal-model";

export interface LayoutNode extends SimulationNodeDatum {
  id: string;
  provider: string;
  radius: number;
  registered: boolean;
  anchorX: number;
  anchorY: number;
}

export interface Anchor {
  x: number;
  y: number;
}

export function providerAnchors(providers: readonly string[], width: number, height: number): Record<string, Anchor> {
  const ry = Math.max(80, 0.3 * height);
  const rx = Math.min(Math.max(120, 0.26 * width), 1.6 * ry);
  const step = (2 * Math.PI) / Math.max(1, providers.length);
  return Object.fromEntries(
    providers.map((p, i) => [p, { x: width / 2 + rx * Math.cos(-Math.PI / 2 + i * step), y: height / 2 + ry * Math.sin(-Math.PI / 2 + i * step) }]),
  );
}

export class ConstellationLayout {
  readonly nodes: LayoutNode[] = [];
  private sim: Simulation<LayoutNode, undefined>;
  private width: number;
  private height: number;

  constructor(width: number, height: number) {
    this.width = width;
    this.height = height;
    this.sim = forceSimulation<LayoutNode>([])
      .alphaDecay(0.018)
      .velocityDecay(0.36)
      .force(
        "charge",
        forceManyBody<LayoutNode>()
          .strength((n) => (n.registered ? -12 : -28))
          .distanceMax(200),
      )
      .force("center", forceCenter<LayoutNode>(width / 2, height / 2).strength(0.03))
      .force(
        "collide",
        forceCollide<LayoutNode>((n) => n.radius + (n.registered ? 2.5 : 4))
          .strength(0.9)
          .iterations(3),
      )
      .force(
        "x",
        forceX<LayoutNode>((n) => n.anchorX).strength((n) => (n.registered ? 0.22 : 0.15)),
      )
      .force(
        "y",
        forceY<LayoutNode>((n) => n.anchorY).strength((n) => (n.registered ? 0.22 : 0.15)),
      )
      .stop();
  }

  // Replaces the node set (or updates values in place); answers the ticks spent settling.
  setNodes(nodes: readonly ConstellationNode[], radii: readonly number[]): number {
    const providers = [...new Set(nodes.map((n) => n.provider))];
    const anchors = providerAnchors(providers, this.width, this.height);
    const old = new Map(this.nodes.map((n) => [n.id, n]));
    const sameSet = old.size === nodes.length && nodes.every((n) => old.has(n.id));
    if (sameSet) {
      let reheat = false;
      nodes.forEach((n, i) => {
        const ln = old.get(n.id) as LayoutNode;
        if (Math.abs(ln.radius - radii[i]) > 1.5) reheat = true;
        ln.radius = radii[i];
      });
      if (reheat) this.sim.alpha(Math.max(this.sim.alpha(), 0.06));
      return 0;
    }
    let survived = false;
    const next = nodes.map((n, i) => {
      const a = anchors[n.provider];
      const prior = old.get(n.id);
      if (prior) {
        survived = true;
        return Object.assign(prior, { radius: radii[i], anchorX: a.x, anchorY: a.y });
      }
      const h = stringHash(n.id);
      const registered = n.tier === "registered";
      const dist = registered ? 92 + (h % 36) : 20 + (h % 42);
      const angle = ((h % 360) * Math.PI) / 180;
      const jitter = ((h >> 8) % 7) - 3;
      return {
        id: n.id,
        provider: n.provider,
        radius: radii[i],
        registered,
        anchorX: a.x,
        anchorY: a.y,
        x: a.x + Math.cos(angle) * dist + jitter,
        y: a.y + Math.sin(angle) * dist - jitter,
      };
    });
    this.nodes.splice(0, this.nodes.length, ...next);
    this.sim.nodes(this.nodes);
    this.sim.alpha(survived ? 0.32 : 1);
    let ticks = 0;
    while (ticks < 600 && this.sim.alpha() > 0.004) {
      this.sim.tick();
      ticks++;
    }
    return ticks;
  }

  resize(width: number, height: number): void {
    if (Math.abs(width - this.width) <= 24 && Math.abs(height - this.height) <= 24) return;
    this.width = width;
    this.height = height;
    const anchors = providerAnchors([...new Set(this.nodes.map((n) => n.provider))], width, height);
    for (const n of this.nodes) {
      n.anchorX = anchors[n.provider].x;
      n.anchorY = anchors[n.provider].y;
    }
    (this.sim.force("center") as ReturnType<typeof forceCenter>).x(width / 2).y(height / 2);
    this.sim.alpha(Math.max(this.sim.alpha(), 0.12));
  }

  // One step of the running simulation (per animation frame).
  step(): void {
    if (this.sim.alpha() > this.sim.alphaMin()) this.sim.tick();
  }
}
