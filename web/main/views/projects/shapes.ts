// The twelve node shapes: each a polygon of unit radius, used to clip a
// project's logo or icon and to outline its node.
export interface ShapeDef {
  id: string;
  label: string;
  glyph: string;
}

export const SHAPES: readonly ShapeDef[] = [
  { id: "circle", label: "Circle", glyph: "●" },
  { id: "square", label: "Square", glyph: "■" },
  { id: "hexagon", label: "Hexagon", glyph: "⬡" },
  { id: "octagon", label: "Octagon", glyph: "⬣" },
  { id: "decagon", label: "Decagon", glyph: "◉" },
  { id: "star5", label: "Star-5", glyph: "★" },
  { id: "star8", label: "Star-8", glyph: "✦" },
  { id: "shield", label: "Shield", glyph: "🛡" },
  { id: "cross", label: "Cross", glyph: "✚" },
  { id: "capsule", label: "Capsule", glyph: "◎" },
  { id: "rhombus", label: "Rhombus", glyph: "◆" },
  { id: "triangle", label: "Triangle", glyph: "▲" },
];

export type Point = [number, number];

const regular = (n: number, offset = -Math.PI / 2): Point[] =>
  Array.from({ length: n }, (_, i) => {
    const a = offset + (i / n) * Math.PI * 2;
    return [Math.cos(a), Math.sin(a)];
  });

const star = (points: number, inner: number): Point[] =>
  Array.from({ length: points * 2 }, (_, i) => {
    const a = -Math.PI / 2 + (i / (points * 2)) * Math.PI * 2;
    const r = i % 2 === 0 ? 1 : inner;
    return [Math.cos(a) * r, Math.sin(a) * r];
  });

function capsule(): Point[] {
  const r = 0.6;
  const d = 0.455;
  const out: Point[] = [];
  for (let i = 0; i <= 16; i += 1) {
    const a = -Math.PI / 2 + (i / 16) * Math.PI;
    out.push([d + Math.cos(a) * r, Math.sin(a) * r]);
  }
  for (let i = 0; i <= 16; i += 1) {
    const a = Math.PI / 2 + (i / 16) * Math.PI;
    out.push([-d + Math.cos(a) * r, Math.sin(a) * r]);
  }
  return out;
}

const w = 0.35;
const POLYGONS: Record<string, Point[]> = {
  circle: regular(64),
  square: [
    [-0.85, -0.85],
    [0.85, -0.85],
    [0.85, 0.85],
    [-0.85, 0.85],
  ],
  hexagon: regular(6),
  octagon: regular(8, -Math.PI / 2 + Math.PI / 8),
  decagon: regular(10),
  star5: star(5, 0.45),
  star8: star(8, 0.55),
  shield: [
    [-0.85, -0.9],
    [0.85, -0.9],
    [0.85, 0.2],
    [0, 1],
    [-0.85, 0.2],
  ],
  cross: [
    [-w, -1],
    [w, -1],
    [w, -w],
    [1, -w],
    [1, w],
    [w, w],
    [w, 1],
    [-w, 1],
    [-w, w],
    [-1, w],
    [-1, -w],
    [-w, -w],
  ],
  capsule: capsule(),
  rhombus: [
    [0, -1.15],
    [0.85, 0],
    [0, 1.15],
    [-0.85, 0],
  ],
  triangle: [
    [0, -1],
    [0.95, 0.75],
    [-0.95, 0.75],
  ],
};

// Unknown shapes (older records say "diamond") draw as circles.
export function shapePolygon(shape: string): Point[] {
  return POLYGONS[shape] ?? (shape === "diamond" ? POLYGONS.rhombus : POLYGONS.circle);
}

export function shapeLabel(shape: string): string {
  return SHAPES.find((s) => s.id === shape)?.label ?? "Circle";
}

// An SVG/CSS polygon() for clipping a DOM element to the shape.
export function clipPath(shape: string): string {
  return `polygon(${shapePolygon(shape)
    .map(([x, y]) => `${(50 + x * 50).toFixed(1)}% ${(50 + y * 50).toFixed(1)}%`)
    .join(", ")})`;
}
