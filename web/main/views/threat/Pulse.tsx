// The provider pulse panel: the providers ranked by TPM, cost or name, each
// with its TPM and cost share bars and health, and in the hero slot the
// provider id and the trail of this session's TPM readings.
import { compactTpm, costText, HEALTH_COLORS, sortPulse, type ProviderSignalRow, type PulseSort, type TelemetryStatus } from "./signal-model";

function Trail({ values }: { values: number[] | undefined }) {
  if (!values || values.length < 2) return <span>—</span>;
  const hi = Math.max(1, ...values);
  const pts = values.map((v, i) => `${(i / (values.length - 1)) * 64},${18 - (v / hi) * 18}`).join(" ");
  return (
    <svg width="64" height="18" aria-hidden="true">
      <polyline points={pts} fill="none" stroke="#C084FC" stroke-width="1.5" />
    </svg>
  );
}

export function Pulse({
  rows,
  status,
  sort,
  setSort,
  promoted,
  trails,
  footer,
}: {
  rows: ProviderSignalRow[];
  status: TelemetryStatus;
  sort: PulseSort;
  setSort(s: PulseSort): void;
  promoted: boolean;
  trails: Record<string, number[]>;
  footer: string | null;
}) {
  const sorted = sortPulse(rows, sort);
  const maxTpm = Math.max(0, ...rows.filter((r) => r.tpmMeasured).map((r) => r.tpm ?? 0));
  const maxCost = Math.max(0, ...rows.filter((r) => r.costMeasured).map((r) => r.cost5m ?? 0));
  return (
    <>
      <div class="si-head">
        <h3 class="si-title">PROVIDER PULSE</h3>
        <span class="si-chip" style={{ color: status.color }}>
          {status.label}
        </span>
        <span>
          {(["TPM", "COST", "A–Z"] as PulseSort[]).map((s) => (
            <button
              key={s}
              type="button"
              class="si-btn"
              style={{ color: sort === s ? "#C084FC" : "#94A3B8" }}
              onClick={() => setSort(s)}
              aria-pressed={sort === s}
            >
              {s}
            </button>
          ))}
        </span>
      </div>
      {sorted.length === 0 ? (
        <div class="si-empty">No providers configured for this mode</div>
      ) : (
        <table class="si-table">
          <tbody>
            {sorted.map((r, i) => (
              <tr key={r.providerId} data-pulse-row={r.providerId}>
                <td>{i + 1}</td>
                <td>
                  <span style={{ color: r.color }}>● </span>
                  {r.name}
                  {promoted ? <span class="si-foot"> {r.providerId}</span> : null}
                </td>
                <td>
                  {compactTpm(r.tpm)}
                  <div class="si-foot">TPM</div>
                </td>
                <td>
                  {costText(r.cost5m)}
                  <div class="si-foot">COST / 5M</div>
                </td>
                {promoted ? (
                  <td>
                    <div class="si-foot">SESSION TRAIL</div>
                    <Trail values={trails[r.providerId]} />
                  </td>
                ) : null}
                <td style={{ minWidth: "70px" }}>
                  <div class="si-bar">
                    <i style={{ width: `${maxTpm > 0 ? ((r.tpm ?? 0) / maxTpm) * 100 : 0}%`, background: "#22D3EE" }} />
                  </div>
                  <div class="si-bar">
                    <i style={{ width: `${maxCost > 0 ? ((r.cost5m ?? 0) / maxCost) * 100 : 0}%`, background: "#F97316" }} />
                  </div>
                </td>
                <td style={{ color: HEALTH_COLORS[r.health] }}>{r.health}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      <div class="si-legend">
        <span>{`${sorted.length} PROVIDER${sorted.length === 1 ? "" : "S"} IN VIEW`}</span>
        <span style={{ color: "#22D3EE" }}>TPM SHARE</span>
        <span style={{ color: "#F97316" }}>COST SHARE</span>
        {footer ? <span data-pulse-footer>{footer}</span> : null}
      </div>
    </>
  );
}
