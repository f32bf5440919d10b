// The demonstration modes' runway record, built in the page from the mode's
// demo payload: showcase plans come from the default plan trackers, sandbox
// plans from the page's own store, where saving a sandbox plan writes them.
import { buildDemoPayload, DEFAULT_PLAN_TRACKERS } from "../../../modules/useCockpitProjectScope/index";
import { findPlan } from "../../shared";
import type { PlanDraft } from "./PlanEditor";
import { localPayload, readSandboxPlans, SANDBOX_PLANS_KEY, showcasePlan, type ProviderPlan, type RunwayPayload } from "./runway-local";
import type { SpendingSeries } from "./runway-service";

function demoPlans(mode: string, now: number): Record<string, ProviderPlan> {
  if (mode === "sandbox") return readSandboxPlans(typeof localStorage === "undefined" ? null : localStorage.getItem(SANDBOX_PLANS_KEY));
  const out: Record<string, ProviderPlan> = {};
  for (const [provider, t] of Object.entries(DEFAULT_PLAN_TRACKERS)) {
    const preset = findPlan(provider, t.preset);
    out[provider] = showcasePlan({ provider, presetId: t.preset, startDate: t.startDate }, preset ? { name: preset.name, price: preset.priceUsd } : null, now);
  }
  return out;
}

export function demoRunway(mode: string, now: number): [RunwayPayload, SpendingSeries] {
  const built = localPayload(mode, buildDemoPayload(mode), demoPlans(mode, now), now);
  if (!built) throw new Error(`Unable to build ${mode} token intelligence payload.`);
  return [built, built.spending ?? { api: [], frontier: [] }];
}

export function saveSandboxPlan(id: string, draft: PlanDraft, credit: number | null): void {
  const plans = readSandboxPlans(localStorage.getItem(SANDBOX_PLANS_KEY));
  plans[id] = {
    configured: true,
    credit_usd: credit,
    credit_label: draft.credit_label,
    plan_type: draft.plan_type || "pay-as-you-go",
    reset_date: draft.reset_date || null,
    source: "demo_configured",
  };
  localStorage.setItem(SANDBOX_PLANS_KEY, JSON.stringify(plans));
}
