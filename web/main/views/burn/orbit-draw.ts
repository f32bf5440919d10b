// Draws one frame of the orbital burn trajectory on a 2D canvas. The scene
// keeps what moves between frames (the smoothed level, the rotation, each
// provider's fade and the stars); everything it shows comes from orbit.ts.
//
// Where the views paint on the CPU every gradient is shaded pixel by pixel on
// each frame, and the threat wash covers the whole canvas: the gradients,
// which change only in strength, size or place, are drawn once into sprites
// (glow-sprites.ts) and copied, the same picture to a level or so of 255.
import { MONO_STACK } from "../../../runtime/fonts/font-stacks";
import {
  centreText,
  coreKeepOutRadius,
  coreStyle,
  defconLine,
  fadeVisibility,
  headRadius,
  labelStart,
  labelTexts,
  orbitLayout,
  orbitProjector,
  placeLabels,
  smoothLevel,
  threatTint,
  totalBurnLine,
  trailDots,
  trailSpan,
  velocityMultiplier,
  washAlpha,
  type KeepOut,
  type LabelRequest,
  type OrbitEntry,
  type OrbitPoint,
} from "./orbit";
import { GlowSprites, type SurfaceMaker, canvasSurface } from "./glow-sprites";

interface DrawnComet {
  e: OrbitEntry;
  vis: number;
  at: (theta: number) => OrbitPoint;
  head: OrbitPoint;
  angle: number;
  radius: number;
}

export interface SceneInputs {
  entries: readonly OrbitEntry[];
  level: number;
  highlight: string | null;
  sourceLimited: boolean;
}

interface Star {
  x: number;
  y: number;
  size: number;
  phase: number;
}

// Canvas text cannot resolve custom properties: the literal stack.
const FONT = MONO_STACK;
const TRAIL_BANDS = 10;
// The scene turns this much per frame at 60 frames a second, and as much
// per second whatever the frame rate.
const ROTATION_PER_60TH = 0.003;
// Label widths by font and text. The texts change only with the data, and
// measuring them on every frame is most of the labels' cost; past this many
// the cache starts again rather than growing with every TPM figure seen.
const MEASURED_LIMIT = 256;
// The stars' twinkle in this many alpha steps, 0.025 apart.
const TWINKLE_STEPS = 15;

export class OrbitScene {
  level = 5;
  rotation = 0;
  private readonly fades = new Map<string, number>();
  private readonly stars: Star[];
  private readonly measured = new Map<string, number>();
  private readonly sprites: GlowSprites;

  // `surfaces` makes the sprites' canvases; where it gives none the scene
  // shades its gradients on the frame itself.
  constructor(random: () => number = Math.random, surfaces: SurfaceMaker = canvasSurface) {
    this.sprites = new GlowSprites(surfaces);
    this.stars = Array.from({ length: 120 }, () => ({ x: random(), y: random(), size: 0.4 + random() * 1.2, phase: random() * Math.PI * 2 }));
  }

  // Forgets the fades, as after a mode change.
  reset(): void {
    this.fades.clear();
    this.level = 5;
    this.rotation = 0;
  }

  // Brings the moving parts to where they are headed at once (reduced motion).
  settle(inputs: SceneInputs): void {
    this.level = Math.min(5, Math.max(1, inputs.level));
    for (const e of inputs.entries) this.fades.set(e.key, e.active ? 1 : 0);
  }

  draw(ctx: CanvasRenderingContext2D, width: number, height: number, inputs: SceneInputs, dt: number, t: number, moving: boolean): void {
    this.level = smoothLevel(this.level, inputs.level, dt);
    const d = this.level;
    const f = velocityMultiplier(d);
    if (moving) this.rotation += ROTATION_PER_60TH * f * dt * 60;
    const radiusMax = Math.max(1, ...inputs.entries.map((e) => e.radius));
    const layout = orbitLayout(width, height, radiusMax);
    const cx = width / 2;
    const cy = height / 2;

    ctx.clearRect(0, 0, width, height);
    ctx.fillStyle = "#07040F";
    ctx.fillRect(0, 0, width, height);
    const tint = threatTint(d);
    const alpha = washAlpha(tint, t, f);
    if (alpha > 0 && !this.sprites.drawWash(ctx, tint.rgb, alpha, cx, cy, Math.max(width, height) * 0.6, width, height)) {
      const wash = ctx.createRadialGradient(cx, cy, 0, cx, cy, Math.max(width, height) * 0.6);
      wash.addColorStop(0, `rgba(${tint.rgb.join(",")},${alpha})`);
      wash.addColorStop(1, "rgba(0,0,0,0)");
      ctx.fillStyle = wash;
      ctx.fillRect(0, 0, width, height);
    }
    this.drawStars(ctx, width, height, t);

    // Fades, then the comets' heads, so orbits can be drawn back to front.
    const drawn: DrawnComet[] = [];
    for (const e of inputs.entries) {
      const vis = fadeVisibility(this.fades.get(e.key) ?? 0, e.active, dt);
      this.fades.set(e.key, vis);
      if (vis < 0.004) continue;
      const at = orbitProjector(e.radius * layout.scale, e.inclination, e.tilt, this.rotation, cx, cy);
      const angle = t * e.baseSpeed * f;
      const head = at(angle);
      drawn.push({ e, vis, at, angle, head, radius: headRadius(e.thickness, layout.scale, head.perspective, e.key === inputs.highlight, layout.maxHeadGlow) });
    }
    drawn.sort((p, q) => q.head.z - p.head.z);

    for (const { e, vis, at, angle, head, radius: hr } of drawn) {
      const highlighted = e.key === inputs.highlight;
      ctx.globalAlpha = vis;
      // The orbit ring.
      ctx.beginPath();
      for (let i = 0; i <= 72; i++) {
        const p = at((i / 72) * Math.PI * 2);
        if (i === 0) ctx.moveTo(p.x, p.y);
        else ctx.lineTo(p.x, p.y);
      }
      if (e.active) {
        ctx.setLineDash([]);
        const width = (1 + 0.15 * e.thickness) * (highlighted ? 2.8 : 1);
        if (highlighted) {
          // The glow as a wide faint stroke under the line: a canvas shadow
          // costs milliseconds a frame on a software rasteriser.
          ctx.strokeStyle = e.ringColor;
          ctx.lineWidth = width * 3;
          ctx.stroke();
        }
        ctx.strokeStyle = highlighted ? e.glowColor : e.ringColor;
        ctx.lineWidth = width;
      } else {
        ctx.setLineDash([4, 12]);
        ctx.strokeStyle = e.ringColor;
        ctx.lineWidth = 1;
      }
      ctx.stroke();
      ctx.setLineDash([]);
      if (!e.active) continue;

      // The ray from the core, the trail and the head.
      ctx.strokeStyle = e.ringColor;
      ctx.lineWidth = 0.5;
      ctx.beginPath();
      ctx.moveTo(cx, cy);
      ctx.lineTo(head.x, head.y);
      ctx.stroke();
      const dots = trailDots(f);
      const span = trailSpan(f);
      ctx.fillStyle = e.color;
      // The trail fades in steps: one fill per step rather than per dot.
      for (let band = 0; band < TRAIL_BANDS; band++) {
        ctx.globalAlpha = vis * (1 - (band + 0.5) / TRAIL_BANDS) * 0.7;
        ctx.beginPath();
        for (let i = Math.floor((band * dots) / TRAIL_BANDS) + 1; i <= Math.floor(((band + 1) * dots) / TRAIL_BANDS); i++) {
          const share = i / dots;
          const p = at(angle - span * share);
          const r = Math.max(0.4, (e.thickness / 2) * (1 - share) * p.perspective);
          ctx.rect(p.x - r, p.y - r, 2 * r, 2 * r);
        }
        ctx.fill();
      }
      ctx.globalAlpha = vis;
      if (!this.sprites.drawGlow(ctx, e.glowColor, head.x, head.y, hr * 3, (3 * layout.maxHeadGlow) / 2.6)) {
        const glow = ctx.createRadialGradient(head.x, head.y, 0, head.x, head.y, hr * 3);
        glow.addColorStop(0, e.glowColor);
        glow.addColorStop(1, "rgba(0,0,0,0)");
        ctx.fillStyle = glow;
        ctx.fillRect(head.x - hr * 3, head.y - hr * 3, hr * 6, hr * 6);
      }
      ctx.fillStyle = e.color;
      ctx.beginPath();
      ctx.arc(head.x, head.y, hr, 0, Math.PI * 2);
      ctx.fill();
      if (highlighted) {
        ctx.strokeStyle = e.color;
        ctx.lineWidth = 1;
        for (const k of [0, 0.5]) {
          const phase = (t * 1.2 + k) % 1;
          ctx.globalAlpha = vis * (1 - phase);
          ctx.beginPath();
          ctx.arc(head.x, head.y, hr * (1.4 + 2 * phase), 0, Math.PI * 2);
          ctx.stroke();
        }
      }
    }
    ctx.globalAlpha = 1;

    // The core.
    const core = coreStyle(d, f, t);
    const coreRadius = Math.max(4, core.radius);
    const halo = ctx.createRadialGradient(cx, cy, coreRadius * 0.8, cx, cy, coreRadius + 24);
    halo.addColorStop(0, core.shadow);
    halo.addColorStop(1, "rgba(0,0,0,0)");
    ctx.fillStyle = halo;
    ctx.fillRect(cx - coreRadius - 24, cy - coreRadius - 24, 2 * (coreRadius + 24), 2 * (coreRadius + 24));
    ctx.fillStyle = core.color;
    ctx.beginPath();
    ctx.arc(cx, cy, coreRadius, 0, Math.PI * 2);
    ctx.fill();
    ctx.fillStyle = "#FFFFFF";
    ctx.font = `800 12px ${FONT}`;
    ctx.textAlign = "center";
    ctx.textBaseline = "middle";
    ctx.fillText(core.text, cx, cy);

    this.drawLabels(ctx, inputs, drawn, layout.labelBox, { x: cx, y: cy, r: coreKeepOutRadius(d) });

    // Bottom-left lines, the centre text and the tracking note.
    ctx.textAlign = "left";
    ctx.textBaseline = "alphabetic";
    ctx.font = `700 10px ${FONT}`;
    ctx.fillStyle = "#C4B5FD";
    ctx.fillText(totalBurnLine(inputs.sourceLimited, inputs.entries), 12, height - 26);
    const line = defconLine(d, f);
    ctx.fillStyle = line.color;
    ctx.fillText(line.text, 12, height - 12);
    const centre = centreText(inputs.entries.filter((e) => e.active).length, inputs.sourceLimited);
    if (centre) {
      ctx.textAlign = "center";
      ctx.fillStyle = "rgba(196,181,253,0.8)";
      ctx.font = `800 12px ${FONT}`;
      ctx.fillText(centre, cx, cy + 48);
    }
    const tracked = inputs.highlight ? inputs.entries.find((e) => e.key === inputs.highlight) : undefined;
    if (tracked) {
      ctx.textAlign = "right";
      ctx.fillStyle = tracked.color;
      ctx.font = `800 10px ${FONT}`;
      ctx.fillText(`◉ TRACKING: ${tracked.name}`, width - 12, height - 12);
    }
  }

  // The stars twinkle between 15 % and 50 % white. Their alpha is taken in
  // steps finer than a 1-2 px star shows, and each step is one fill: a fill
  // call per star costs more on a software rasteriser than the stars it draws.
  private drawStars(ctx: CanvasRenderingContext2D, width: number, height: number, t: number): void {
    const steps: Star[][] = Array.from({ length: TWINKLE_STEPS }, () => []);
    for (const s of this.stars) {
      const lit = 0.5 + 0.5 * Math.sin(t * 1.3 + s.phase);
      steps[Math.round(lit * (TWINKLE_STEPS - 1))].push(s);
    }
    ctx.fillStyle = "#FFFFFF";
    steps.forEach((stars, step) => {
      if (stars.length === 0) return;
      ctx.globalAlpha = 0.15 + (0.35 * step) / (TWINKLE_STEPS - 1);
      ctx.beginPath();
      for (const s of stars) ctx.rect(s.x * width, s.y * height, s.size, s.size);
      ctx.fill();
    });
    ctx.globalAlpha = 1;
  }

  // The width of `text` in the context's current font.
  private textWidth(ctx: CanvasRenderingContext2D, text: string): number {
    const key = `${ctx.font}\u0000${text}`;
    const known = this.measured.get(key);
    if (known !== undefined) return known;
    if (this.measured.size >= MEASURED_LIMIT) this.measured.clear();
    const width = ctx.measureText(text).width;
    this.measured.set(key, width);
    return width;
  }

  private drawLabels(
    ctx: CanvasRenderingContext2D,
    inputs: SceneInputs,
    drawn: readonly DrawnComet[],
    box: { x0: number; x1: number; y0: number; y1: number },
    core: KeepOut,
  ): void {
    const texts = labelTexts(
      drawn.map((p) => p.e),
      inputs.highlight,
    );
    if (texts.length === 0) return;
    const heads = new Map(drawn.map((p) => [p.e.key, p]));
    ctx.font = `800 10px ${FONT}`;
    const requests: LabelRequest[] = texts.map((l) => {
      const comet = heads.get(l.key);
      const head = comet?.head ?? { x: core.x, y: core.y };
      const width = Math.max(this.textWidth(ctx, l.name), l.sub ? this.textWidth(ctx, l.sub) : 0) + 8;
      const height = l.sub ? 26 : 14;
      const start = labelStart(head.x, head.y, comet?.radius ?? 0, core.x, core.y, width, height);
      return { key: l.key, highlighted: l.highlighted, tpm: l.tpm, width, height, ...start };
    });
    // Labels keep off the core's glow and off every comet's head.
    const keepOut: KeepOut[] = [core, ...drawn.filter((p) => p.e.active).map((p) => ({ x: p.head.x, y: p.head.y, r: p.radius + 2 }))];
    const placed = placeLabels(requests, box, keepOut);
    const sizes = new Map(requests.map((r) => [r.key, r]));
    ctx.textAlign = "left";
    ctx.textBaseline = "top";
    for (const p of placed) {
      const l = texts.find((x) => x.key === p.key);
      const source = heads.get(p.key);
      if (!l || !source) continue;
      ctx.globalAlpha = source.vis;
      const size = sizes.get(p.key);
      if (p.leader && size) {
        // To the label's nearest point, whichever side of its head it ended on.
        ctx.strokeStyle = source.e.glowColor;
        ctx.lineWidth = 0.8;
        ctx.beginPath();
        ctx.moveTo(source.head.x, source.head.y);
        ctx.lineTo(Math.min(Math.max(source.head.x, p.x), p.x + size.width), Math.min(Math.max(source.head.y, p.y), p.y + size.height));
        ctx.stroke();
      }
      ctx.fillStyle = source.e.color;
      ctx.font = `800 10px ${FONT}`;
      ctx.fillText(l.name, p.x + 4, p.y + 1);
      if (l.sub) {
        ctx.fillStyle = "#E2E8F0";
        ctx.font = `600 9px ${FONT}`;
        ctx.fillText(l.sub, p.x + 4, p.y + 13);
      }
    }
    ctx.globalAlpha = 1;
  }
}
