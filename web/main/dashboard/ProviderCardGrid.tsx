// The Dashboard's provider cards and, for the selected card, its drill-down
// row (model breakdown and spend by provider). Memoised: the main window
// redraws every few seconds for its clocks, and these show no time, so they
// draw again only when the figures, the filter or the selection change.
import { memo } from "preact/compat";
import { providerDisplay } from "../../runtime/index";
import { asObject as obj } from "../limits/policy/json";
import { modelBreakdown, providerCards } from "./dashboard-panels";
import { SpendChart } from "./SpendChart";

export interface ProviderCardGridProps {
  // The provider map the cards show (kept while its figures are).
  providers: Record<string, unknown>;
  selectedIds: string[];
  selected: string | null;
  onSelect(provider: string | null): void;
  spending: unknown[];
}

export const ProviderCardGrid = memo(function ProviderCardGrid({ providers, selectedIds, selected, onSelect, spending }: ProviderCardGridProps) {
  const cards = providerCards(providers, selectedIds);
  const selectedEntry = selected ? obj(providers[selected]) : null;
  const models = selectedEntry ? modelBreakdown(selectedEntry) : [];
  return (
    <>
      <div class="provider-cards" data-testid="provider-cards">
        {cards.map((card) => (
          <button
            key={card.key}
            type="button"
            class={`provider-card${card.key === selected ? " selected" : ""}`}
            data-provider={card.key}
            onClick={() => onSelect(card.key === selected ? null : card.key)}
          >
            <header>
              <span class="provider-icon" style={{ background: `linear-gradient(135deg, ${card.color}, ${card.accent})` }}>
                {card.icon}
              </span>
              <strong>{card.name}</strong>
              <small>({card.tier})</small>
              {card.chip ? (
                <span class="provenance-chip" title={card.chip.title} style={{ color: card.chip.color, borderColor: `${card.chip.color}66` }}>
                  {card.chip.label}
                </span>
              ) : null}
            </header>
            <div class="provider-bar">
              <i style={{ width: `${card.barWidth}%`, background: card.color }} />
            </div>
            <dl>
              <dt>Usage:</dt>
              <dd>{card.usageText}</dd>
              <dt>Requests:</dt>
              <dd>{card.requestsText}</dd>
              <dt>Tokens:</dt>
              <dd>{card.tokensText}</dd>
              <dt>Spend:</dt>
              <dd>{card.spendText}</dd>
            </dl>
            {card.key === selected ? <span class="provider-selected-bar" style={{ background: card.color }} /> : null}
          </button>
        ))}
      </div>
      {selected && selectedEntry && models.length > 0 ? (
        <div class="drill-row" data-testid="drill-row">
          <section class="glass-panel model-breakdown">
            <h4>MODEL BREAKDOWN</h4>
            <small>{providerDisplay(selected).name}</small>
            {models.map((m) => (
              <div key={m.name} class="breakdown-row" data-model={m.name}>
                <span>{m.name}</span>
                <small>{`${m.requests} req · ${m.tokens} tokens`}</small>
                <i style={{ width: `${m.barWidth}%`, background: providerDisplay(selected).color }} />
                <b>{m.costText}</b>
              </div>
            ))}
          </section>
          <section class="glass-panel spend-panel">
            <h4>SPEND BY PROVIDER</h4>
            <SpendChart series={spending} />
          </section>
        </div>
      ) : null}
    </>
  );
});
