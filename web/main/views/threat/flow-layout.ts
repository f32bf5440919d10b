// Where the flow topology puts things and what they say: projects on the
// left, the Vexa hub in the middle, providers on the right, the edges
// between them with their width and particle rate, and the detail line of
// the node under the pointer.
import { compactTpm, costEmission, costText, tokenEmission, type FlowModel, type FlowProject, type ProviderSignalRow } from "./signal-model";

export interface Point {
  x: number;
  y: number;
}

export interface FlowGeometry {
  hub: Point;
  providers: ({ p: ProviderSignalRow } & Point)[];
  projects: ({ p: FlowProject } & Point)[];
}

export interface FlowEdge {
  from: Point;
  to: Point;
  bow: number;
  color: string;
  width: number;
  dashed: boolean;
  rate: number;
  speed: number;
}

export function flowGeometry(model: FlowModel, compact: boolean, w: number, h: number): FlowGeometry {
  const hub = { x: w / 2, y: h / 2 };
  const gap = Math.min(compact ? 40 : 52, (h - 40) / Math.max(1, model.providers.length));
  const providers = model.providers.map((p, i) => ({ p, x: w * (compact ? 0.82 : 0.84), y: h / 2 + (i - (model.providers.length - 1) / 2) * gap }));
  const pgap = Math.min(60, (h - 40) / Math.max(1, model.projects.length));
  const projects = model.projects.map((p, i) => ({ p, x: w * (compact ? 0.15 : 0.14), y: h / 2 + (i - (model.projects.length - 1) / 2) * pgap }));
  return { hub, providers, projects };
}

// A node and the nodes it routes to stay lit; the rest dim.
export function flowLinked(model: FlowModel, focus: string | null, id: string): boolean {
  if (!focus || focus === id) return true;
  const project = (name: string) => model.projects.find((p) => p.name === name);
  if (focus.startsWith("project:")) return project(focus.slice(8))?.routes.includes(id) ?? false;
  if (id.startsWith("project:")) return project(id.slice(8))?.routes.includes(focus) ?? false;
  return false;
}

// The provider id or "project:<name>" of the box at (x, y), if any.
export function flowNodeAt(g: FlowGeometry, x: number, y: number): string | null {
  const p = g.providers.find((n) => Math.abs(n.x - x) <= 62 && Math.abs(n.y - y) <= 16);
  if (p) return p.p.providerId;
  const pr = g.projects.find((n) => Math.abs(n.x - x) <= 48 && Math.abs(n.y - y) <= 16);
  return pr ? `project:${pr.p.name}` : null;
}

export function flowDetail(model: FlowModel, id: string): string {
  if (id.startsWith("project:")) {
    const p = model.projects.find((q) => q.name === id.slice(8));
    if (!p) return "";
    const routes = p.routes.length ? p.routes.join(", ") : "none visible";
    if (model.projectFlowMeasured) return `${p.name} · ${compactTpm(p.weight)} TPM seeded · routes: ${routes}`;
    if (p.routing) return `${p.name} · routes: ${routes} · flow intensity unavailable in Live`;
    return `${p.name} · no provider routing configured`;
  }
  const r = model.providers.find((q) => q.providerId === id);
  if (!r) return "";
  return r.measured ? `${r.name} · ${compactTpm(r.tpm)} TPM · ${costText(r.cost5m)} · ${r.health}` : `${r.name} · configured · no 5m telemetry`;
}

// Routed projects feed the hub; the hub feeds each measured provider a token
// edge and a cost edge (as the view asks), and an unmeasured one a dashed line.
export function flowEdges(model: FlowModel, g: FlowGeometry, view: string): FlowEdge[] {
  const edges: FlowEdge[] = [];
  for (const pr of g.projects) {
    if (!pr.p.routing) continue;
    const share = model.projects.reduce((a, p) => a + p.weight, 0) > 0 ? pr.p.weight / model.projects.reduce((a, p) => a + p.weight, 0) : 0;
    edges.push({
      from: pr,
      to: g.hub,
      bow: 0,
      color: "#A78BFA",
      width: model.projectFlowMeasured ? 1 + 2.4 * share : 1,
      dashed: !model.projectFlowMeasured,
      rate: model.projectFlowMeasured && view !== "COST" ? 0.25 + 2.2 * share : 0,
      speed: 0.5 + 0.4 * share,
    });
  }
  for (const pv of g.providers) {
    const r = pv.p;
    if (!r.measured) {
      edges.push({ from: g.hub, to: pv, bow: 0, color: "#94A3B8", width: 1, dashed: true, rate: 0, speed: 0 });
      continue;
    }
    const ts = model.maxTpm > 0 ? (r.tpm ?? 0) / model.maxTpm : 0;
    const cs = model.maxCost > 0 ? (r.cost5m ?? 0) / model.maxCost : 0;
    if (view !== "COST")
      edges.push({
        from: g.hub,
        to: pv,
        bow: -6,
        color: "#22D3EE",
        width: 1 + 2.6 * ts,
        dashed: false,
        rate: (r.tpm ?? 0) > 0 ? tokenEmission(r.tpm ?? 0) : 0,
        speed: 0.42 + 0.34 * ts,
      });
    if (view !== "TOKEN")
      edges.push({
        from: g.hub,
        to: pv,
        bow: 6,
        color: "#F97316",
        width: 1 + 2.6 * cs,
        dashed: false,
        rate: (r.cost5m ?? 0) > 0 ? costEmission(r.cost5m ?? 0) : 0,
        speed: 0.16 + 0.12 * cs,
      });
  }
  return edges;
}

// The point at fraction s along an edge's quadratic curve.
export function edgePoint(e: FlowEdge, s: number): Point {
  const cx = (e.from.x + e.to.x) / 2;
  const cy = (e.from.y + e.to.y) / 2 + e.bow;
  const u = 1 - s;
  return { x: u * u * e.from.x + 2 * u * s * cx + s * s * e.to.x, y: u * u * e.from.y + 2 * u * s * cy + s * s * e.to.y };
}
