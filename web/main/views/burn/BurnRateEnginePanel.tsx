// The burn rate engine panel: one card per burn row with its window bar and
// four values; unknown live figures read "Unavailable".
import { burnRows, burnSummary } from "../../../modules/useCockpitProjectScope/index";
import { engineCard, engineEmptyText, engineSubtitle } from "./engine";

export function BurnRateEnginePanel({ burnData, appMode }: { burnData: unknown; appMode: string }) {
  const cards = burnRows(appMode, burnData).map(engineCard);
  const subtitle = engineSubtitle(appMode, burnData, burnSummary(appMode, burnData).available);
  return (
    <section class="engine-panel" data-testid="engine-panel">
      <header>
        <h3>BURN RATE ENGINE</h3>
        <span>{subtitle}</span>
      </header>
      {cards.length === 0 ? (
        <p class="engine-empty">{engineEmptyText(appMode)}</p>
      ) : (
        <div class="engine-grid">
          {cards.map((c) => (
            <article key={c.providerId} class="engine-card" data-provider={c.providerId}>
              <div class="engine-card-head">
                <strong style={{ color: c.color }}>{c.name}</strong>
                <small>
                  <b style={{ color: c.tagColor }}>{c.tag}</b>
                  {c.windowText}
                </small>
              </div>
              <div class="engine-bar">
                <i style={{ width: `${c.barPercent}%`, background: c.barColor }} />
              </div>
              <dl>
                <div>
                  <dt>TOKENS USED</dt>
                  <dd>{c.tokensUsed}</dd>
                </div>
                <div>
                  <dt>REMAINING</dt>
                  <dd style={{ color: c.remainingColor }}>{c.remaining}</dd>
                </div>
                <div>
                  <dt>AVG MSG SIZE</dt>
                  <dd>{c.avgMsg}</dd>
                </div>
                <div>
                  <dt>RUNWAY</dt>
                  <dd style={{ color: c.runwayColor }}>{c.runway}</dd>
                </div>
              </dl>
              <div class="engine-cost">
                <span>WINDOW COST</span>
                <b>{c.windowCost}</b>
              </div>
            </article>
          ))}
        </div>
      )}
    </section>
  );
}
