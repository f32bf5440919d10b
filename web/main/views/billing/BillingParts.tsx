// The Billing view's table of the current source, the provider chips, the
// model pricing reference and the print-only report document. The table and
// the chips are memoised: the view keeps a slice equal to the one shown, so a
// redraw of the window with the same figures leaves them alone.
import { createPortal, memo } from "preact/compat";
import { countText, fixed, moneyText, providerColour, providerName, type BillingModel, type Chip } from "./billing-model";
import { PRICING_NOTES, pricingModels, type PrintReport } from "./billing-report";

function deltaClass(delta: number | null): string {
  return delta === null || delta === 0 ? "" : delta > 0 ? "up" : "down";
}

function ApiTable({ model }: { model: BillingModel }) {
  const { options } = model.sel;
  const visible = model.slice.visible;
  return (
    <table class="billing-table">
      <thead>
        <tr>
          <th>DATE</th>
          <th>TOTAL</th>
          {options.showPercentOfTotal ? <th>% TOTAL</th> : null}
          {options.showCumulative ? <th>CUMULATIVE</th> : null}
          {options.showDayDelta ? <th>DAY Δ</th> : null}
          {visible.map((p) => (
            <th key={p}>{providerName(p)}</th>
          ))}
        </tr>
      </thead>
      <tbody>
        {model.slice.rows.map((r) => (
          <tr key={r.date}>
            <td>{r.date}</td>
            <td>{moneyText(r.amount, 4)}</td>
            {options.showPercentOfTotal ? <td>{r.percentOfTotal === null ? "—" : `${fixed(r.percentOfTotal, 2)}%`}</td> : null}
            {options.showCumulative ? <td>{moneyText(r.cumulative, 4)}</td> : null}
            {options.showDayDelta ? (
              <td class={deltaClass(r.dayDelta)}>
                {r.dayDelta === null ? "—" : `${r.dayDelta > 0 ? "+" : r.dayDelta < 0 ? "-" : ""}$${fixed(Math.abs(r.dayDelta), 4)}`}
              </td>
            ) : null}
            {visible.map((p) => (
              <td key={p}>{r.providers[p] ? moneyText(r.providers[p], 4) : "$0.0000"}</td>
            ))}
          </tr>
        ))}
      </tbody>
    </table>
  );
}

function FrontierTable({ model }: { model: BillingModel }) {
  return (
    <table class="billing-table">
      <thead>
        <tr>
          <th>PROVIDER</th>
          <th>OWED / PLAN CONTEXT</th>
          <th>FRONTIER USAGE (API EQUIV)</th>
          <th>OBSERVED TOKENS</th>
          <th>PLAN</th>
          <th>NEXT RESET</th>
        </tr>
      </thead>
      <tbody>
        {model.frontier.map((f) => (
          <tr key={f.provider}>
            <td>{f.name}</td>
            <td>
              {f.plan.fee !== null ? moneyText({ value: f.plan.fee, partial: false }, 2) : moneyText(f.equivalent, 2)}
              <br />
              <small>{f.plan.fee !== null ? f.contextType : "API-equivalent usage context"}</small>
            </td>
            <td>{moneyText(f.equivalent, 2)}</td>
            <td>{countText(f.observedTokens)}</td>
            <td>
              {`${f.plan.status} · ${f.plan.label}`}
              <br />
              <small>{f.cycleType}</small>
            </td>
            <td>
              {f.nextReset ?? "Provider-defined window"}
              <br />
              <small>
                {f.timerTokens !== null && f.timerActive ? `${countText(f.timerTokens)} timer-only estimate · not live usage` : "no active browser limit timer"}
              </small>
            </td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

function CombinedTable({ model }: { model: BillingModel }) {
  return (
    <table class="billing-table">
      <thead>
        <tr>
          <th>PROVIDER</th>
          <th>API SPEND (BILLED)</th>
          <th>FRONTIER USAGE (API EQUIV)</th>
          <th>PLAN CONTEXT</th>
          <th>EXPOSURE ESTIMATE</th>
          <th>RESET</th>
        </tr>
      </thead>
      <tbody>
        {model.combined.map((c) => (
          <tr key={c.provider}>
            <td>{c.name}</td>
            <td>{moneyText(c.api, 4)}</td>
            <td>{moneyText(c.equivalent, 2)}</td>
            <td>{c.planContext}</td>
            <td>{moneyText(c.exposure, 2)}</td>
            <td>{c.resetText}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

const TITLES = { api: "PREVIEW TABLE", frontier: "FRONTIER SUMMARY", combined: "COMBINED SUMMARY" } as const;

export const BillingTable = memo(function BillingTable({ model }: { model: BillingModel }) {
  const source = model.sel.source;
  const empty =
    source === "api"
      ? model.slice.rows.length === 0
        ? model.emptyText
        : null
      : source === "frontier"
        ? model.frontier.length === 0
          ? "No Zodovira plan/equivalent summary is available for this provider scope."
          : null
        : model.combined.length === 0
          ? "No combined billing slice is available for this provider scope."
          : null;
  return (
    <section class="billing-preview">
      <h3 class="billing-table-title">{`${TITLES[source]} · ${source.toUpperCase()} · ${model.range.label}`}</h3>
      <div class="billing-table-wrap">
        {empty ? (
          <p class="billing-empty">{empty}</p>
        ) : source === "api" ? (
          <ApiTable model={model} />
        ) : source === "frontier" ? (
          <FrontierTable model={model} />
        ) : (
          <CombinedTable model={model} />
        )}
      </div>
    </section>
  );
});

export const ProviderChips = memo(function ProviderChips({ chips }: { chips: Chip[] }) {
  return (
    <>
      {chips.map((c) => (
        <div key={c.provider} class={`billing-chip${c.dimmed ? " dimmed" : ""}`} style={{ borderColor: providerColour(c.provider) }}>
          <b style={{ color: providerColour(c.provider) }}>
            {c.name}
            {c.locked ? <i>LOCKED</i> : null}
            {c.inProject ? <i>IN PROJECT</i> : null}
          </b>
          <strong>{moneyText(c.amount, 4)}</strong>
          <small>{c.sub}</small>
        </div>
      ))}
    </>
  );
});

export function ModelPricing({ provider }: { provider: string }) {
  return (
    <div>
      <h3>MODEL PRICING REFERENCE (per 1M tokens)</h3>
      <table class="billing-table">
        <thead>
          <tr>
            <th>MODEL</th>
            <th>INPUT</th>
            <th>OUTPUT</th>
            <th>CONTEXT</th>
          </tr>
        </thead>
        <tbody>
          {pricingModels(provider).map((m) => (
            <tr key={m.id}>
              <td>{m.name}</td>
              <td>{m.costPer1M ? `$${fixed(m.costPer1M.input, 2)}` : "—"}</td>
              <td>{m.costPer1M ? `$${fixed(m.costPer1M.output, 2)}` : "—"}</td>
              <td>{m.ctx === null ? "—" : countText(m.ctx)}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <p>{PRICING_NOTES[provider]}</p>
    </div>
  );
}

// Rendered beside the page root so that the print rules can show it alone.
export function PrintedReport({ report }: { report: PrintReport }) {
  const { table } = report;
  return createPortal(
    <div class="billing-print">
      <h1>{report.heading}</h1>
      {report.meta.map((line) => (
        <p key={line}>{line}</p>
      ))}
      {table.rows.length === 0 ? (
        <p>{report.emptyText}</p>
      ) : (
        <table>
          <thead>
            <tr>
              {table.headers.map((h) => (
                <th key={h}>{h}</th>
              ))}
            </tr>
          </thead>
          <tbody>
            {table.rows.map((row, i) => (
              <tr key={i}>
                {row.map((cell, j) => (
                  <td key={j}>{cell ?? "unknown"}</td>
                ))}
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </div>,
    document.body,
  );
}
