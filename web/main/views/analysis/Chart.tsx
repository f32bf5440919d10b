// The Analysis chart: the standard area, bar, line and radar charts, and the
// neon renderings (3D bars, donut, scatter, heatmap, waterfall, radar), all
// as plain SVG sized to the view. Each chart is memoised: the view hands it
// the same rows and providers until they change, so a redraw of the window
// does not build and compare its hundreds of shapes again.
import { memo } from "preact/compat";
import { METRICS, type MetricId, type SeriesRow } from "./series";

export interface ChartSeries {
  key: string;
  name: string;
  color: string;
  dashed: boolean;
}

const W = 900;
const H = 390;
const PAD = 44;
const v = (row: SeriesRow, key: string) => (typeof row[key] === "number" ? (row[key] as number) : 0);

export function tickText(metric: MetricId, n: number): string {
  if (metric === "spend" || metric === "cost" || metric === "burnRate") {
    if (Math.abs(n) >= 1000) return `$${(n / 1000).toFixed(1)}k`;
    if (Math.abs(n) < 1) return `$${n.toFixed(4)}`;
    return `$${Math.round(n)}`;
  }
  if (metric === "latency") return `${Math.round(n)}ms`;
  if (Math.abs(n) >= 1e6) return `${(n / 1e6).toFixed(1)}M`;
  if (Math.abs(n) >= 1e3) return `${(n / 1e3).toFixed(1)}k`;
  return String(Math.round(n));
}

// The rounded top of a neon axis: 1, 1.2, 1.5, 2, 2.5, 3, 4, 5, 8 or 10 times a power of ten.
export function niceMax(value: number): number {
  if (!(value > 0)) return 1;
  const p = 10 ** Math.floor(Math.log10(value));
  for (const s of [1, 1.2, 1.5, 2, 2.5, 3, 4, 5, 8, 10]) if (s * p >= value) return s * p;
  return 10 * p;
}

function Axes({ max, metric }: { max: number; metric: MetricId }) {
  return (
    <g>
      {[0, 1, 2, 3, 4].map((i) => {
        const y = H - PAD - (i / 4) * (H - 2 * PAD);
        return (
          <g key={i}>
            <line x1={PAD} x2={W - 10} y1={y} y2={y} stroke="rgba(148,163,184,.15)" />
            <text x={PAD - 4} y={y + 3} fill="#94A3B8" font-size="9" text-anchor="end">
              {tickText(metric, (max * i) / 4)}
            </text>
          </g>
        );
      })}
    </g>
  );
}

export const StandardChart = memo(function StandardChart({
  rows,
  series,
  type,
  metric,
}: {
  rows: SeriesRow[];
  series: ChartSeries[];
  type: string;
  metric: MetricId;
}) {
  const shown = type === "bar" ? rows.slice(-30) : rows;
  const max = niceMax(Math.max(0, ...shown.flatMap((r) => series.map((s) => v(r, s.key)))));
  const x = (i: number) => PAD + (shown.length <= 1 ? 0.5 : i / (shown.length - 1)) * (W - PAD - 10);
  const y = (n: number) => H - PAD - (n / max) * (H - 2 * PAD);
  return (
    <svg viewBox={`0 0 ${W} ${H}`} width="100%" height={H} role="img" aria-label="chart">
      <Axes max={max} metric={metric} />
      {series.map((s, si) => {
        if (type === "bar") {
          const bw = (W - PAD - 10) / Math.max(1, shown.length) / Math.max(1, series.length);
          return shown.map((r, i) => (
            <rect
              key={`${s.key}-${i}`}
              x={PAD + i * bw * series.length + si * bw}
              y={y(v(r, s.key))}
              width={Math.max(1, bw - 1)}
              height={H - PAD - y(v(r, s.key))}
              fill={s.color}
            >
              <title>{`${s.name}: ${v(r, s.key) < 1 ? v(r, s.key).toFixed(6) : v(r, s.key).toLocaleString()}`}</title>
            </rect>
          ));
        }
        const pts = shown.map((r, i) => `${x(i)},${y(v(r, s.key))}`).join(" ");
        return (
          <g key={s.key}>
            {type === "area" ? <polygon points={`${x(0)},${H - PAD} ${pts} ${x(shown.length - 1)},${H - PAD}`} fill={s.color} fill-opacity="0.18" /> : null}
            <polyline points={pts} fill="none" stroke={s.color} stroke-width="2" stroke-dasharray={s.dashed ? "5 3" : undefined} />
          </g>
        );
      })}
      {shown.map((r, i) =>
        i % Math.max(1, Math.floor(shown.length / 10)) === 0 ? (
          <text key={i} x={x(i)} y={H - PAD + 14} fill="#94A3B8" font-size="9" text-anchor="middle">
            {String(r.label)}
          </text>
        ) : null,
      )}
    </svg>
  );
});

export const RadarChart = memo(function RadarChart({
  rows,
  providers,
  registry,
}: {
  rows: SeriesRow[];
  providers: { id: string; color: string }[];
  registry: readonly string[];
}) {
  const axes = METRICS;
  const cx = W / 2;
  const cy = H / 2;
  const R = H / 2 - 40;
  const share = (p: string, m: MetricId) => {
    const own = rows.reduce((a, r) => a + v(r, `${p}_${m}`), 0);
    const top = rows.reduce((a, r) => a + Math.max(0, ...registry.map((q) => v(r, `${q}_${m}`))), 0);
    return top > 0 ? Math.round((own / top) * 100) : 0;
  };
  const point = (i: number, pct: number) => {
    const a = -Math.PI / 2 + (i * 2 * Math.PI) / axes.length;
    return [cx + Math.cos(a) * R * (pct / 100), cy + Math.sin(a) * R * (pct / 100)];
  };
  return (
    <svg viewBox={`0 0 ${W} ${H}`} width="100%" height={H} role="img" aria-label="radar chart">
      {axes.map((m, i) => {
        const [x, y] = point(i, 100);
        return (
          <g key={m.id}>
            <line x1={cx} y1={cy} x2={x} y2={y} stroke="rgba(148,163,184,.25)" />
            <text x={x} y={y} fill="#94A3B8" font-size="10" text-anchor="middle">
              {m.label.split(" ")[0]}
            </text>
          </g>
        );
      })}
      {providers.map((p) => (
        <polygon key={p.id} points={axes.map((m, i) => point(i, share(p.id, m.id)).join(",")).join(" ")} fill={p.color} opacity="0.25" stroke={p.color} />
      ))}
    </svg>
  );
});

export const NEON_MODES: readonly { id: string; label: string }[] = [
  { id: "3d-bar", label: "3D BAR" },
  { id: "3d-donut", label: "3D DONUT" },
  { id: "scatter", label: "SCATTER" },
  { id: "heatmap", label: "HEATMAP" },
  { id: "waterfall", label: "WATERFALL" },
  { id: "radar", label: "RADAR" },
];

export const NeonChart = memo(function NeonChart({
  mode,
  rows,
  providers,
  metric,
}: {
  mode: string;
  rows: SeriesRow[];
  providers: { id: string; name: string; color: string }[];
  metric: MetricId;
}) {
  const key = (p: string, m: MetricId = metric) => `${p}_${m}`;
  if (mode === "3d-donut") {
    const sums = providers.map((p) => rows.reduce((a, r) => a + v(r, key(p.id)), 0));
    const total = sums.reduce((a, b) => a + b, 0);
    const R = 0.38 * H;
    let angle = -Math.PI / 2;
    return (
      <svg viewBox={`0 0 ${W} ${H}`} width="100%" height={H} role="img" aria-label="donut chart">
        {providers.map((p, i) => {
          const part = total > 0 ? sums[i] / total : 0;
          const a0 = angle;
          angle += part * 2 * Math.PI;
          const mid = (a0 + angle) / 2;
          const large = part > 0.5 ? 1 : 0;
          const arc = (r: number, from: number, to: number) => [
            W / 2 + r * Math.cos(from),
            H / 2 + r * Math.sin(from),
            W / 2 + r * Math.cos(to),
            H / 2 + r * Math.sin(to),
          ];
          const [x0, y0, x1, y1] = arc(R, a0, angle);
          const [ix1, iy1, ix0, iy0] = arc(R * 0.58, angle, a0);
          return part > 0 ? (
            <g key={p.id}>
              <path
                d={`M${x0},${y0} A${R},${R} 0 ${large} 1 ${x1},${y1} L${ix1},${iy1} A${R * 0.58},${R * 0.58} 0 ${large} 0 ${ix0},${iy0} Z`}
                fill={p.color}
                fill-opacity="0.85"
              />
              <text x={W / 2 + (R + 18) * Math.cos(mid)} y={H / 2 + (R + 18) * Math.sin(mid)} fill="#E2E8F0" font-size="10" text-anchor="middle">
                {`${p.name.toUpperCase()} (${(part * 100).toFixed(1)}%)`}
              </text>
            </g>
          ) : null;
        })}
        <text x={W / 2} y={H / 2} fill="#E2E8F0" font-size="16" text-anchor="middle">
          {tickText(metric, total)}
        </text>
        <text x={W / 2} y={H / 2 + 16} fill="#94A3B8" font-size="10" text-anchor="middle">
          {METRICS.find((m) => m.id === metric)?.label}
        </text>
      </svg>
    );
  }
  if (mode === "heatmap") {
    const max = Math.max(1e-9, ...rows.flatMap((r) => providers.map((p) => v(r, key(p.id)))));
    const cw = Math.min(20, Math.max(4, (W - 120) / Math.max(1, rows.length)));
    const ch = Math.min(30, Math.max(12, (H - 40) / Math.max(1, providers.length)));
    return (
      <svg viewBox={`0 0 ${W} ${H}`} width="100%" height={H} role="img" aria-label="heatmap">
        {providers.map((p, pi) => (
          <g key={p.id}>
            <text x={100} y={20 + pi * ch + ch / 2} fill="#94A3B8" font-size="10" text-anchor="end">
              {p.name}
            </text>
            {rows.map((r, i) => (
              <rect
                key={i}
                x={110 + i * cw}
                y={20 + pi * ch}
                width={cw - 1}
                height={ch - 1}
                fill={p.color}
                fill-opacity={0.08 + (0.85 * v(r, key(p.id))) / max}
              />
            ))}
          </g>
        ))}
      </svg>
    );
  }
  if (mode === "waterfall") {
    const sums = providers.map((p) => rows.reduce((a, r) => a + v(r, key(p.id, "cost")), 0));
    const total = sums.reduce((a, b) => a + b, 0);
    const scale = (H - 2 * PAD) / Math.max(1e-9, total * 1.15);
    const bw = (W - PAD * 2) / (providers.length + 1);
    let run = 0;
    return (
      <svg viewBox={`0 0 ${W} ${H}`} width="100%" height={H} role="img" aria-label="waterfall chart">
        {providers.map((p, i) => {
          const y = H - PAD - (run + sums[i]) * scale;
          run += sums[i];
          return <rect key={p.id} x={PAD + i * bw} y={y} width={bw * 0.7} height={sums[i] * scale} fill={p.color} />;
        })}
        <rect x={PAD + providers.length * bw} y={H - PAD - total * scale} width={bw * 0.7} height={total * scale} fill="#818CF8" />
        <text x={PAD + providers.length * bw + bw * 0.35} y={H - PAD + 14} fill="#94A3B8" font-size="10" text-anchor="middle">
          TOTAL
        </text>
      </svg>
    );
  }
  if (mode === "scatter") {
    const lat = Math.max(1, ...rows.flatMap((r) => providers.map((p) => v(r, key(p.id, "latency")))));
    const cost = Math.max(1e-9, ...rows.flatMap((r) => providers.map((p) => v(r, key(p.id, "cost")))));
    const tok = Math.max(1, ...rows.flatMap((r) => providers.map((p) => v(r, key(p.id, "tokens")))));
    const lo = Math.max(0.0001, 0.001 * cost);
    const hi = 1.2 * cost;
    const y = (c: number) => H - PAD - ((Math.log10(Math.max(lo, c)) - Math.log10(lo)) / (Math.log10(hi) - Math.log10(lo) || 1)) * (H - 2 * PAD);
    return (
      <svg viewBox={`0 0 ${W} ${H}`} width="100%" height={H} role="img" aria-label="scatter chart">
        <text x={W / 2} y={H - 6} fill="#94A3B8" font-size="10" text-anchor="middle">
          LATENCY
        </text>
        <text x={12} y={H / 2} fill="#94A3B8" font-size="10" transform={`rotate(-90 12 ${H / 2})`} text-anchor="middle">
          COST ($)
        </text>
        {rows.flatMap((r, i) =>
          providers.map((p) => (
            <circle
              key={`${p.id}-${i}`}
              cx={PAD + (v(r, key(p.id, "latency")) / (1.1 * lat)) * (W - 2 * PAD)}
              cy={y(v(r, key(p.id, "cost")))}
              r={3 + (18 * v(r, key(p.id, "tokens"))) / tok}
              fill={p.color}
              fill-opacity="0.5"
            />
          )),
        )}
      </svg>
    );
  }
  if (mode === "radar") {
    const axes: MetricId[] = ["tokens", "cost", "requests", "latency", "throughput"];
    const maxOf = (m: MetricId) => Math.max(1e-9, ...rows.flatMap((r) => providers.map((p) => v(r, key(p.id, m)))));
    const R = H / 2 - 40;
    const pt = (i: number, f: number) => {
      const a = -Math.PI / 2 + (i * 2 * Math.PI) / axes.length;
      return `${W / 2 + Math.cos(a) * R * f},${H / 2 + Math.sin(a) * R * f}`;
    };
    return (
      <svg viewBox={`0 0 ${W} ${H}`} width="100%" height={H} role="img" aria-label="radar chart">
        {axes.map((m, i) => (
          <text key={m} x={Number(pt(i, 1.08).split(",")[0])} y={Number(pt(i, 1.08).split(",")[1])} fill="#94A3B8" font-size="10" text-anchor="middle">
            {m.toUpperCase()}
          </text>
        ))}
        {providers.map((p) => (
          <polygon
            key={p.id}
            points={axes.map((m, i) => pt(i, rows.length ? rows.reduce((a, r) => a + v(r, key(p.id, m)), 0) / rows.length / maxOf(m) : 0)).join(" ")}
            fill={p.color}
            opacity="0.25"
            stroke={p.color}
          />
        ))}
      </svg>
    );
  }
  // 3D bars: grouped per row, an isometric top and side 12 px deep.
  const top = niceMax(Math.max(0, ...rows.flatMap((r) => providers.map((p) => v(r, key(p.id))))) * (metric === "burnRate" ? 1.25 : 1.18));
  const group = (W - PAD - 20) / Math.max(1, rows.length);
  const bw = Math.max(2, (group * 0.8) / Math.max(1, providers.length));
  const every = Math.max(1, Math.floor(rows.length / 10));
  return (
    <svg viewBox={`0 0 ${W} ${H}`} width="100%" height={H} role="img" aria-label="3d bar chart">
      <Axes max={top} metric={metric} />
      {rows.map((r, i) => (
        <g key={i}>
          {providers.map((p, pi) => {
            const val = v(r, key(p.id));
            const h = (val / top) * (H - 2 * PAD);
            const x = PAD + i * group + pi * bw;
            const y = H - PAD - h;
            const d = Math.min(12, bw);
            return (
              <g key={p.id}>
                <rect x={x} y={y} width={bw - 1} height={h} fill={p.color} fill-opacity="0.8">
                  <title>{`${p.name} · ${tickText(metric, val)}`}</title>
                </rect>
                <polygon
                  points={`${x},${y} ${x + d / 2},${y - d / 2} ${x + bw - 1 + d / 2},${y - d / 2} ${x + bw - 1},${y}`}
                  fill={p.color}
                  fill-opacity="0.5"
                />
              </g>
            );
          })}
          {i % every === 0 ? (
            <text x={PAD + i * group + group / 2} y={H - PAD + 14} fill="#94A3B8" font-size="9" text-anchor="middle">
              {String(r.label)}
            </text>
          ) : null}
        </g>
      ))}
    </svg>
  );
});
