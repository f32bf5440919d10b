// Building a project's limit scope from a form (the Projects view and the
// assistant's project scope): budgets and rate buckets that keep what the
// stored scope already says and change only what the form changed.
import { isObject, nonNegativeOrNull, obj, type Json } from "../assistant-project-scope/index";
import { dollarValueError, rateValueError } from "./value-rules";

const defaultWarning = (limit: number, warning: unknown) => {
  const w = nonNegativeOrNull(warning) ?? 0;
  return w <= limit ? w : limit * 0.8;
};

function dollarBucket(limit: number, bucket: Json, enabled?: boolean): Json {
  const error = dollarValueError(limit);
  if (error) throw new Error(error);
  const warning = Math.round(defaultWarning(limit, bucket.warning) * 100) / 100;
  return { ...bucket, enabled: typeof enabled === "boolean" ? enabled : limit > 0, limit, warning };
}

export function buildProjectBudget(limit: unknown, budget: Json = {}, { monthlyEnabled }: { monthlyEnabled?: boolean } = {}): Json {
  const value = nonNegativeOrNull(limit) ?? 0;
  const stored = obj(budget.monthly);
  const enabled = typeof monthlyEnabled === "boolean" ? monthlyEnabled : typeof stored.enabled === "boolean" ? stored.enabled : false;
  const monthly = stored.limit === value ? { ...stored, enabled } : dollarBucket(value, stored, enabled);
  const zero = { enabled: false, limit: 0, warning: 0 };
  return { ...budget, monthly, daily: isObject(budget.daily) ? budget.daily : { ...zero }, hourly: isObject(budget.hourly) ? budget.hourly : { ...zero } };
}

export function buildRateBucket(limit: unknown, bucket: Json = {}, enabled?: boolean): Json {
  const value = nonNegativeOrNull(limit) ?? 0;
  const error = rateValueError(value);
  if (error) throw new Error(error);
  const flag = typeof enabled === "boolean" ? enabled : typeof bucket.enabled === "boolean" ? bucket.enabled : value > 0;
  if (bucket.limit === value) return { ...bucket, enabled: flag };
  return { ...bucket, enabled: flag, limit: value, warning: Math.round(defaultWarning(value, bucket.warning)) };
}

export interface ProviderLimitForm {
  limit?: number;
  unlimited?: boolean;
  tpmCap?: number;
  tpmEnabled?: boolean;
  rpmCap?: number;
  rpmEnabled?: boolean;
  modelCaps?: Record<string, number>;
  limitModels?: Record<string, { enabled?: boolean }>;
}

export function buildProjectLimitScope({
  project,
  projectLimit = 0,
  providers = {},
  existingScope = {},
}: {
  project: Json;
  projectLimit?: number;
  providers?: Record<string, ProviderLimitForm>;
  existingScope?: Json;
}): Json {
  const scope: Json = { ...existingScope };
  const storedProviders = obj(existingScope.providers);
  const outProviders: Json = {};
  for (const [key, input] of Object.entries(providers)) {
    const stored = obj(storedProviders[key]);
    const node: Json = { ...stored };
    const storedBudget = obj(stored.budget);
    const storedMonthly = obj(storedBudget.monthly);
    const limit = input.limit ?? (typeof storedMonthly.limit === "number" ? storedMonthly.limit : 0);
    if (limit > 0 || isObject(stored.budget)) {
      const enabled = typeof input.unlimited === "boolean" ? !input.unlimited : typeof storedMonthly.enabled === "boolean" ? storedMonthly.enabled : undefined;
      node.budget = buildProjectBudget(limit, storedBudget, { monthlyEnabled: enabled });
    }
    for (const unit of ["tpm", "rpm"] as const) {
      const storedBucket = obj(stored[unit]);
      const cap = (unit === "tpm" ? input.tpmCap : input.rpmCap) ?? (typeof storedBucket.limit === "number" ? storedBucket.limit : 0);
      if (cap > 0 || isObject(stored[unit])) {
        const flag = unit === "tpm" ? input.tpmEnabled : input.rpmEnabled;
        node[unit] = buildRateBucket(
          cap,
          storedBucket,
          typeof flag === "boolean" ? flag : typeof storedBucket.enabled === "boolean" ? storedBucket.enabled : undefined,
        );
      }
    }
    const models: Json = { ...obj(stored.models) };
    for (const [model, cap] of Object.entries(input.modelCaps ?? {})) {
      if ((nonNegativeOrNull(cap) ?? 0) <= 0) continue;
      const storedModel = obj(models[model]);
      const storedRpm = obj(storedModel.rpm);
      const flag =
        typeof storedRpm.enabled === "boolean"
          ? storedRpm.enabled
          : typeof input.limitModels?.[model]?.enabled === "boolean"
            ? input.limitModels[model].enabled
            : false;
      models[model] = { ...storedModel, rpm: buildRateBucket(cap, storedRpm, flag) };
    }
    if (Object.keys(models).length > 0) node.models = models;
    if (Object.keys(node).length > 0) outProviders[key] = node;
  }
  for (const [key, node] of Object.entries(storedProviders))
    if (!(key in providers) && isObject(node) && Object.keys(node).length > 0) outProviders[key] = node;
  if (Object.keys(outProviders).length > 0) scope.providers = outProviders;
  else delete scope.providers;
  const storedMonthly = obj(obj(existingScope.budget).monthly);
  const monthlyEnabled = typeof storedMonthly.enabled === "boolean" ? storedMonthly.enabled : project.unlimited === false;
  scope.budget = buildProjectBudget(projectLimit, obj(existingScope.budget), { monthlyEnabled });
  return scope;
}
