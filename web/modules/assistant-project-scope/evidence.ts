// What the page knows about the selected project's spend and providers, sent
// with a query so the answer can cite it (unknown stays null).
import { nonNegativeOrNull as amount } from "../../runtime/json";

const roundedOrNull = (n: number | null): number | null => (n === null ? null : Math.round(n));
import { isObject, type Json } from "./json";

const orNull = (v: unknown) => (v === undefined ? null : v);
const firstSet = (...values: unknown[]): unknown => values.find((v) => v !== undefined && v !== null && v !== "");

function providerEvidence(map: unknown): Json {
  const out: Json = {};
  if (!isObject(map)) return out;
  for (const [key, value] of Object.entries(map)) {
    const id = key.trim().toLowerCase();
    if (id === "" || !isObject(value)) continue;
    out[id] = {
      requests: roundedOrNull(amount(value.requests)),
      tokens: roundedOrNull(amount(value.tokens)),
      cost: amount(value.cost),
      tpm: roundedOrNull(amount(value.tpm)),
      last_activity: orNull(value.last_activity),
    };
  }
  return out;
}

export function projectEvidencePacket(name: unknown, project: unknown, mode: unknown): Json | null {
  const projectName = String(name ?? "").trim();
  if (projectName === "" || !isObject(project)) return null;
  const m =
    String(mode ?? "")
      .trim()
      .toLowerCase() || "live";
  const demo = m === "showcase" || m === "sandbox";
  const p = project;
  const models = Array.isArray(p.models) ? p.models.map((x) => String(x ?? "").trim()).filter((x) => x !== "") : [];
  return {
    project_name: projectName,
    id: orNull(p.id),
    active: p.active !== false,
    provider: orNull(p.provider),
    models,
    limit: amount(p.limit),
    warning: amount(p.warning),
    spent: amount(p.spent),
    spend_truth: firstSet(p.spend_truth, p.spendTruth, p.spend_source, p.spendSource) ?? (demo ? `${m}_demo` : null),
    spend_source: firstSet(p.spend_source, p.spendSource) ?? (demo ? "demo" : null),
    demoRequestCount: roundedOrNull(amount(p.demoRequestCount)),
    demoTotalTokens: roundedOrNull(amount(p.demoTotalTokens)),
    demoLastCallCost: amount(p.demoLastCallCost),
    demoLastModel: orNull(p.demoLastModel),
    demoLastProvider: orNull(p.demoLastProvider),
    last_activity: orNull(p.last_activity),
    providers: providerEvidence(p.providers),
  };
}
