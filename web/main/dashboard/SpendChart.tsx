// "SPEND BY PROVIDER": the last ten days of the spending series as stacked
// bars, one series per registry provider with a figure, the top one rounded.
import { useState } from "preact/hooks";
import { providerDisplay } from "../../runtime/index";
import { spendByProvider } from "./dashboard-panels";

const HEIGHT = 200;
const WIDTH = 520;
const AXIS = 22;

export function SpendChart({ series }: { series: readonly unknown[] }) {
  const chart = spendByProvider(series);
  const [hover, setHover] = useState<number | null>(null);
  const totals = chart.rows.map((r) => chart.keys.reduce((s, k) => s + r.values[k], 0));
  const top = Math.max(...totals, 0) || 1;
  const slot = chart.rows.length > 0 ? WIDTH / chart.rows.length : WIDTH;
  const bar = Math.max(6, slot * 0.6);
  const plot = HEIGHT - AXIS;
  const tip = hover !== null ? chart.rows[hover] : null;
  return (
    <div class="spend-chart" data-series={chart.keys.join(",")}>
      <svg viewBox={`0 0 ${WIDTH} ${HEIGHT}`} width="100%" height={HEIGHT} role="img" aria-label="Spend by provider">
        {chart.rows.map((row, i) => {
          let y = plot;
          const x = i * slot + (slot - bar) / 2;
          const last = [...chart.keys].reverse().find((k) => row.values[k] > 0);
          return (
            <g key={row.date + i} onMouseEnter={() => setHover(i)} onMouseLeave={() => setHover(null)}>
              {chart.keys.map((k) => {
                const h = (row.values[k] / top) * (plot - 8);
                y -= h;
                return h > 0 ? <rect key={k} x={x} y={y} width={bar} height={h} rx={k === last ? 4 : 0} fill={providerDisplay(k).color} /> : null;
              })}
              <text x={x + bar / 2} y={HEIGHT - 6} text-anchor="middle" class="spend-chart-axis">
                {row.date}
              </text>
            </g>
          );
        })}
      </svg>
      {tip ? (
        <div class="spend-chart-tip">
          <b>{tip.date}</b>
          {chart.keys.map((k) => (
            <span key={k} style={{ color: providerDisplay(k).color }}>{`${providerDisplay(k).name}: $${tip.values[k].toLocaleString()}`}</span>
          ))}
        </div>
      ) : null}
    </div>
  );
}
