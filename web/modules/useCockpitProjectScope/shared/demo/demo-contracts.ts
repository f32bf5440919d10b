// The stamps that keep demo data from ever passing for live traffic: the
// telemetry contract of a payload, the event contract of one synthetic
// record, and the burn contract of demo burn data.
import { type JsonObject as Json, numberOr, finiteOrNull } from "../../../../runtime/json";
import type { DemoMode, DemoScenario } from "./demo-scenarios";

export const DEMO_TELEMETRY_CONTRACT = "demo_telemetry_v1";
export const DEMO_BURN_CONTRACT = "demo_burn_rate_v1";

export function isDemoMode(mode: unknown): mode is DemoMode {
  return mode === "showcase" || mode === "sandbox";
}

function role(mode: DemoMode) {
  return {
    mode_role: mode === "sandbox" ? "sandbox_local" : "showcase_readonly",
    truth_scope: mode === "sandbox" ? "sandbox_simulated" : "synthetic",
    read_only: mode === "showcase",
  } as const;
}

export function telemetryContract(mode: DemoMode) {
  const r = role(mode);
  return {
    contract_version: DEMO_TELEMETRY_CONTRACT,
    mode,
    mode_role: r.mode_role,
    read_only: r.read_only,
    isLive: false,
    source: mode === "sandbox" ? "sandbox_demo" : "showcase_demo",
    truth_scope: r.truth_scope,
    apiTelemetrySource: "demo",
    frontierTelemetrySource: "demo",
    generatedBy: "DemoDataEngine",
    monitored_traffic: false,
    live_eligible: false,
  } as const;
}

export function stampDemoPayload<T extends Json>(payload: T, mode: DemoMode, scenario: DemoScenario | null): T & Json {
  return {
    ...payload,
    telemetryContract: telemetryContract(mode),
    scenarioContract: scenario ?? (payload.scenarioContract as DemoScenario | undefined) ?? null,
  };
}

export interface DemoEventInput {
  mode: unknown;
  data_domain?: string;
  source?: string;
  seed_source?: string;
  simulation_profile?: string | null;
  sample_state?: string;
  provider?: string | null;
  model_id?: string | null;
  model_name?: string | null;
  model_label?: string | null;
  project_id?: string | null;
  project_name?: string | null;
  catalog?: Partial<{ catalog_id: string; api_model_id: string; source_type: string; status: string; needs_verification: boolean | null }>;
  route?: Json;
  metrics?: Partial<
    Record<"requests" | "tokens_in" | "tokens_out" | "tokens_total" | "cost_usd" | "latency_ms" | "throughput_tps" | "tpm" | "rpm" | "error_rate", number>
  >;
  at_ms?: number | null;
}

const DATA_DOMAINS = ["demo_api", "demo_frontier", "demo_project", "demo_terminal", "demo_burn", "demo_analysis"];
const orNull = (v: unknown) => (typeof v === "string" && v.trim() !== "" ? v : null);

// Refuses live and unknown modes: a demo record must never carry them.
export function demoEventContract(input: DemoEventInput) {
  const mode = typeof input.mode === "string" ? input.mode.trim().toLowerCase() : "";
  if (!isDemoMode(mode)) {
    throw new Error(`Demo telemetry contract cannot represent Live or unknown mode: ${mode || "unknown"}`);
  }
  const r = role(mode);
  const m = input.metrics ?? {};
  const tokensIn = Math.max(0, Math.round(numberOr(m.tokens_in, 0)));
  const tokensOut = Math.max(0, Math.round(numberOr(m.tokens_out, 0)));
  const domain = DATA_DOMAINS.includes(String(input.data_domain)) ? String(input.data_domain) : "demo_api";
  const route = input.route ?? {};
  const atMs = finiteOrNull(input.at_ms);
  return {
    contract_version: DEMO_TELEMETRY_CONTRACT,
    mode,
    mode_role: r.mode_role,
    read_only: r.read_only,
    data_domain: domain,
    truth_scope: r.truth_scope,
    source: input.source ?? "demo_data_engine",
    seed_source: input.seed_source ?? (mode === "sandbox" ? "sandbox_override" : "showcase_seed"),
    simulation_profile: input.simulation_profile ?? null,
    sample_state: input.sample_state ?? "generated",
    monitored_traffic: false,
    live_eligible: false,
    backend_authored: false,
    provider: input.provider ? input.provider.toLowerCase() : null,
    model_id: orNull(input.model_id),
    model_label: orNull(input.model_name) ?? orNull(input.model_label) ?? orNull(input.model_id),
    project_id: orNull(input.project_id),
    project_name: orNull(input.project_name),
    catalog: {
      catalog_id: input.catalog?.catalog_id ?? null,
      api_model_id: input.catalog?.api_model_id ?? null,
      source_type: input.catalog?.source_type ?? null,
      status: input.catalog?.status ?? null,
      needs_verification: typeof input.catalog?.needs_verification === "boolean" ? input.catalog.needs_verification : null,
    },
    route: {
      route_class: (route.route_class as string) ?? "direct_provider",
      origin_provider: route.origin_provider ?? null,
      route_host: route.route_host ?? null,
      route_path_head: route.route_path_head ?? null,
      conversation_id: route.conversation_id ?? null,
      provider_project_id: route.provider_project_id ?? null,
      provider_project_url_path: route.provider_project_url_path ?? null,
      provider_scope_type: route.provider_scope_type ?? null,
      provider_scope_id: route.provider_scope_id ?? null,
      provider_scope_url_path: route.provider_scope_url_path ?? null,
    },
    metrics: {
      requests: Math.max(0, Math.round(numberOr(m.requests, 0))),
      tokens_in: tokensIn,
      tokens_out: tokensOut,
      tokens_total: m.tokens_total !== undefined ? Math.max(0, Math.round(numberOr(m.tokens_total, 0))) : tokensIn + tokensOut,
      cost_usd: Math.round(Math.max(0, m.cost_usd ?? 0) * 1e6) / 1e6,
      latency_ms: Math.max(0, Math.round(numberOr(m.latency_ms, 0))),
      throughput_tps: Math.max(0, m.throughput_tps ?? 0),
      tpm: Math.max(0, Math.round(numberOr(m.tpm, 0))),
      rpm: Math.max(0, Math.round(numberOr(m.rpm, 0))),
      error_rate: Math.max(0, m.error_rate ?? 0),
    },
    at_ms: atMs,
    at: atMs === null ? null : new Date(atMs).toISOString(),
    provenance: {
      kind: mode === "sandbox" ? "sandbox_demo" : "showcase_demo",
      label: `${mode.toUpperCase()} DEMO / SYNTHETIC`,
      origin: "demo_data_engine",
      mode,
      backend_authored: false,
      monitored_traffic: false,
      live_eligible: false,
    },
  };
}

export function demoBurnContract(mode: DemoMode, scenario: DemoScenario | null) {
  const r = role(mode);
  return {
    contract_version: DEMO_BURN_CONTRACT,
    mode,
    mode_role: r.mode_role,
    data_domain: "demo_burn",
    truth_scope: r.truth_scope,
    source: "demo_scenarios",
    seed_source: scenario?.seed_source || scenario?.seed || scenario?.preset_id || "showcase_baseline",
    scenario_id: scenario?.preset_id ?? "showcase_baseline",
    synthetic: true,
    monitored_traffic: false,
    live_eligible: false,
    label: mode === "sandbox" ? "Sandbox synthetic" : "Showcase synthetic",
  } as const;
}
