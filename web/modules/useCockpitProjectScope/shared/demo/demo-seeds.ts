// Per-provider figures of a scenario, drawn from a generator seeded with the
// scenario's seed, preset and provider list: the same scenario gives the same
// seeds in every window, and another provider list gives other seeds.
import { demoRandom } from "./demo-random";
import { eligibleModels, providerWeight, scenarioProviders, tierWeight, type DemoScenario } from "./demo-scenarios";

export interface DemoProviderSeed {
  provider: string;
  share: number;
  tpm: number;
  cost: number;
  requests: number;
  tokens: number;
  rpm: number;
  usage: number;
  cost5m: number;
  contract: {
    scenario_id: string;
    truth_scope: "synthetic";
    source: "demo_scenarios";
    monitored_traffic: false;
    live_eligible: false;
  };
}

const round4 = (n: number) => Math.round(n * 10000) / 10000;

export function seedDemoProviders(scenario: DemoScenario, seed?: string): DemoProviderSeed[] {
  const providers = scenarioProviders(scenario);
  if (providers.length === 0 || scenario.total_tpm <= 0 || scenario.spend_monthly <= 0) return [];
  const random = demoRandom(`${seed || scenario.seed}:${scenario.preset_id}:${providers.join(",")}`);
  const weights = providers.map((provider) => {
    let w = providerWeight(scenario.preset_id, provider) * tierWeight(eligibleModels(provider)[0]?.tier);
    if (provider === scenario.primary_provider) w *= 2.35;
    if (scenario.preset_id === "multi_provider_load_balance" && scenario.provider_selection_mode === "all") w *= 1.35;
    w *= 0.86 + random.next() * 0.28;
    return Math.max(0.05, w);
  });
  const total = weights.reduce((a, b) => a + b, 0);
  return providers.map((provider, i) => {
    const share = weights[i] / total;
    const tpm = Math.max(1, Math.round(scenario.total_tpm * share));
    const cost = round4(scenario.spend_monthly * share);
    const requests = Math.max(1, Math.round((tpm * (0.78 + (i % 5) * 0.08)) / 74));
    return {
      provider,
      share,
      tpm,
      cost,
      requests,
      tokens: Math.max(120 * tpm, 1400 * requests),
      rpm: Math.max(1, Math.round(requests / 95)),
      usage: Math.min(100, Math.max(1, Math.round(share * 185 + scenario.intensity * 0.22))),
      cost5m: round4(Math.max(cost * 0.035, 0.0001)),
      contract: { scenario_id: scenario.preset_id, truth_scope: "synthetic", source: "demo_scenarios", monitored_traffic: false, live_eligible: false },
    };
  });
}
