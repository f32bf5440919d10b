// The plan card of an opened provider: its billing model, prepaid balance,
// one-off credits, label and reset, and the button that edits the plan
// (locked in showcase).
import type { ProviderEntry, ProviderPlan } from "./runway-local";
import { moneyText, planTypeText } from "./runway-texts";
import { PLAN_SUBTITLE } from "./view-texts";

export function PlanCard({ plan, grants, mode, onEdit }: { plan: ProviderPlan; grants: ProviderEntry["credit_grant_summary"]; mode: string; onEdit(): void }) {
  return (
    <div class="ti-card">
      <div class="ti-head">
        <div>
          <div class="ti-k">PLAN &amp; CONFIGURATION</div>
          <div class="ti-hint">{PLAN_SUBTITLE[mode]}</div>
        </div>
        <button type="button" class="ti-btn" disabled={mode === "showcase"} onClick={onEdit}>
          {mode === "showcase" ? "SHOWCASE LOCKED" : plan.configured ? "EDIT PLAN" : "CONFIGURE PLAN"}
        </button>
      </div>
      <div class="ti-fields">
        <div>
          <div class="ti-k">Plan Type</div>
          {planTypeText(plan.plan_type)}
        </div>
        <div>
          <div class="ti-k">Prepaid API balance</div>
          {plan.credit_usd !== null ? moneyText(plan.credit_usd) : "Not configured"}
        </div>
        <div>
          <div class="ti-k">One-off credits</div>
          {grants && grants.active_count > 0 ? `${moneyText(grants.active_face_value_usd)} · ${grants.active_count} active` : "None recorded"}
        </div>
        <div>
          <div class="ti-k">Label</div>
          {plan.credit_label || "Not configured"}
        </div>
        <div>
          <div class="ti-k">Reset</div>
          {plan.reset_date || "Provider-defined / not set"}
        </div>
      </div>
    </div>
  );
}
