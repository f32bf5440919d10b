// The budget panel: this Vexa month's spend against the enforced limit,
// with its cycle texts below. Memoised: it shows no clock, so the main
// window's clock redraws pass it by while the spend and limit stand.
import { memo } from "preact/compat";
import { budgetMeterView } from "./dashboard-panels";
import type { SpendAmount } from "../../modules/useCockpitProjectScope/index";

export interface BudgetMeterProps {
  spent: SpendAmount;
  limit?: unknown;
  enabled?: boolean;
  hint: string;
}

export const BudgetMeter = memo(function BudgetMeter({ spent, limit = 50, enabled = true, hint }: BudgetMeterProps) {
  const view = budgetMeterView(spent, limit, enabled);
  return (
    <section class="glass-panel budget-meter" data-testid="budget-meter" data-color={view.color}>
      <header>
        <span>{view.heading}</span>
        <b title={view.percentTitle ?? undefined}>{view.percentText}</b>
      </header>
      <div class="budget-track">
        <i class="budget-fill" style={{ width: `${view.fill}%`, background: view.color }} />
        {[25, 50, 75].map((m) => (
          <span key={m} class="budget-mark" style={{ left: `${m}%` }} />
        ))}
      </div>
      <footer>
        <span>{view.spentText}</span>
        <span>{view.limitText}</span>
      </footer>
      <p class="budget-hint">{hint}</p>
    </section>
  );
});
