// Demo burn-rate data over 5-minute windows, and the rule that keeps demo
// burn data out of live views (and one demo mode's data out of the other).
import { type JsonObject as Json, objectOrNull } from "../../../../runtime/json";
import { demoBurnContract, isDemoMode } from "./demo-contracts";
import type { DemoProviderSeed } from "./demo-seeds";
import type { DemoMode, DemoScenario } from "./demo-scenarios";

const round6 = (n: number) => Math.round(n * 1e6) / 1e6;

export type ProviderModelsBuilder = (seed: DemoProviderSeed) => unknown;

export function buildDemoBurnData(
  seeds: DemoProviderSeed[],
  mode: DemoMode,
  scenario: DemoScenario | null,
  nowMs: number,
  defcon: number,
  providerModels?: ProviderModelsBuilder,
): Json {
  const contract = demoBurnContract(mode, scenario);
  const velocities: Record<string, number> = {};
  const costs: Record<string, number> = {};
  const rates: Record<string, number> = {};
  const providers: Json[] = [];
  const models: Record<string, unknown> = {};
  for (const seed of seeds) {
    const velocity = Math.round(seed.tpm);
    const cost5m = seed.cost5m || seed.cost * 0.035;
    const rate = round6(cost5m / 5);
    const windowTokens = Math.round(seed.tpm * 5);
    const windowRequests = Math.max(1, seed.rpm * 5);
    const dailyLimit = Math.max(windowTokens, seed.tpm * 1440, seed.tokens);
    const remaining = Math.max(0, dailyLimit - windowTokens);
    const average = Math.max(1, windowTokens / windowRequests);
    velocities[seed.provider] = velocity;
    costs[seed.provider] = cost5m;
    rates[seed.provider] = rate;
    providers.push({
      provider_id: seed.provider,
      tokens_in_window: windowTokens,
      daily_limit: dailyLimit,
      remaining_tokens: remaining,
      avg_msg_tokens: average,
      runway_requests: Math.floor(remaining / average),
      cost_in_window: cost5m,
      cost_burn_rate_usd_per_min: rate,
      window_minutes: 5,
      window_hours: 0.083,
      window_label: "5m",
      monthly_cost: seed.cost,
      synthetic: true,
      monitored_traffic: false,
      live_eligible: false,
      provenance: contract,
    });
    if (providerModels) models[seed.provider] = providerModels(seed);
  }
  const sum = (o: Record<string, number>) => Object.values(o).reduce((a, b) => a + b, 0);
  return {
    mode,
    source: "demo_scenarios",
    demo_burn_contract: contract,
    burn_provenance: contract,
    defcon,
    total_burn_velocity: sum(velocities),
    velocities,
    costs,
    cost_burn_rates_usd_per_min: rates,
    total_cost_burn_rate_usd_per_min: round6(sum(rates)),
    cost_burn_rate_window_seconds: 300,
    total_spend: Math.round(seeds.reduce((a, s) => a + s.cost, 0) * 10000) / 10000,
    providers,
    ...(providerModels ? { provider_models: models } : {}),
    last_activity: new Date(nowMs - 60000).toISOString(),
  };
}

function isDemoBurn(burn: Json): boolean {
  const provenance = burn.burn_provenance as Json | undefined;
  return Boolean(burn.demo_burn_contract) || provenance?.live_eligible === false || isDemoMode(burn.mode);
}

// Live accepts only non-demo data; a demo mode only demo data of its own mode.
export function admitBurnData(appMode: string, burn: unknown): Json | null {
  const data = objectOrNull(burn);
  if (!data) return null;
  const demo = isDemoBurn(data);
  if (appMode === "live") return demo ? null : data;
  if (isDemoMode(appMode) && demo && data.mode === appMode) return data;
  return null;
}
