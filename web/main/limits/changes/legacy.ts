// Translation between the older per-scope limit fields of the provider state
// (`limits`, `unlimitedFlags`, and the limit fields of each project and its
// providers) and the canonical policy kept beside them in `limitProfiles`.
// The stored policy wins wherever it has a scope; the older fields fill what
// it lacks, and an edit made through the older fields is written into the
// policy explicitly so both forms stay in step.
import { PROVIDER_META } from "../../../runtime/catalog/index";
import {
  KNOWN_POLICY_PROVIDERS,
  asObject,
  assertPolicyChange,
  bucketObject,
  cloneJson,
  diffPolicies,
  hasOwn,
  isObject,
  limitsError,
  modelProviders,
  nodeAt,
  normalizePolicyModel,
  policyEqual,
  setBucket,
  type BucketRef,
  type JsonObject,
  type LimitPolicy,
  type LimitUnit,
  type ScopePath,
} from "../policy/index";
import { writeLegacyBucket, type EditorBucket } from "./editor";

export type ProviderStateLike = JsonObject;

const RATE_UNITS = ["rpm", "tpm"] as const;
const capField = (unit: "rpm" | "tpm") => (unit === "rpm" ? "rpmCap" : "tpmCap");
const flagField = (unit: "rpm" | "tpm") => (unit === "rpm" ? "rpmEnabled" : "tpmEnabled");

export function isKnownProvider(key: string): boolean {
  return key in PROVIDER_META || KNOWN_POLICY_PROVIDERS.has(key);
}

function requireObject(value: unknown, message: string): JsonObject | undefined {
  if (value === undefined) return undefined;
  if (!isObject(value)) throw limitsError("invalid_shape", message);
  return value;
}

export function mergePolicyNodes(base: unknown, overlay: unknown): JsonObject {
  const out: JsonObject = isObject(base) ? cloneJson(base) : {};
  if (!isObject(overlay)) return out;
  for (const [key, value] of Object.entries(overlay)) {
    if (key === "budget" && isObject(value) && isObject(out.budget)) out.budget = { ...out.budget, ...cloneJson(value) };
    else if ((key === "providers" || key === "models") && isObject(value) && isObject(out[key])) {
      const merged: JsonObject = { ...(out[key] as JsonObject) };
      for (const [name, child] of Object.entries(value)) merged[name] = mergePolicyNodes(merged[name], child);
      out[key] = merged;
    } else out[key] = cloneJson(value);
  }
  return out;
}

function legacyRateBucket(node: JsonObject, unit: "rpm" | "tpm"): JsonObject | null {
  const rateLimits = asObject(node.rateLimits);
  if (isObject(rateLimits[unit])) return cloneJson(rateLimits[unit] as JsonObject);
  if (isObject(node[unit])) return cloneJson(node[unit] as JsonObject);
  const cap = node[capField(unit)];
  if (cap !== undefined && cap !== null) return { enabled: node[flagField(unit)] === true, limit: cap, warning: 0 };
  return null;
}

export function legacyNodeToPolicy(node: unknown): JsonObject {
  if (!isObject(node)) throw limitsError("invalid_shape", "Limits must be objects.");
  const budget = requireObject(node.budget, "Budget must be an object.");
  const providers = requireObject(node.providers, "providers must be an object.");
  const limitModels = requireObject(node.limitModels, "models must be an object.");
  const modelCaps = requireObject(node.modelCaps, "models must be an object.");
  const out: JsonObject = {};
  const windows: JsonObject = {};
  if (hasOwn(node, "limit") || hasOwn(node, "warning") || hasOwn(node, "unlimited")) {
    windows.monthly = { enabled: node.unlimited === false, limit: node.limit ?? 0, warning: node.warning ?? 0 };
  }
  for (const [window, bucket] of Object.entries(budget ?? {})) {
    windows[window] = isObject(bucket) && isObject(windows[window]) ? { ...(windows[window] as JsonObject), ...cloneJson(bucket) } : cloneJson(bucket);
  }
  if (Object.keys(windows).length > 0) out.budget = windows;
  for (const unit of RATE_UNITS) {
    const bucket = legacyRateBucket(node, unit);
    if (bucket) out[unit] = bucket;
  }
  if (providers) {
    const converted: JsonObject = {};
    for (const [key, entry] of Object.entries(providers)) {
      const child = legacyNodeToPolicy(entry);
      if (Object.keys(child).length > 0) converted[key] = child;
    }
    if (Object.keys(converted).length > 0) out.providers = converted;
  }
  const models: JsonObject = limitModels ? cloneJson(limitModels) : {};
  for (const [model, cap] of Object.entries(modelCaps ?? {})) {
    const entry = asObject(models[model]);
    if (!isObject(entry.rpm)) models[model] = { ...entry, rpm: { enabled: node.rpmEnabled === true, limit: cap, warning: 0 } };
  }
  if (Object.keys(models).length > 0) out.models = models;
  return out;
}

function legacyLimitPath(key: string): ScopePath {
  if (key === "global") return ["global"];
  return isKnownProvider(key) ? ["providers", key] : ["models", key];
}

export function modelFlagSlug(label: string): string {
  return label.toLowerCase().replace(/\s+/g, "-");
}

function limitFlag(flags: JsonObject, key: string): unknown {
  if (key === "global") return flags.global;
  if (isKnownProvider(key)) return flags[`provider::${key}`];
  return flags[`model::${key}`] ?? flags[`model::${modelFlagSlug(key)}`];
}

export function policyFromLegacy(state: unknown): LimitPolicy {
  const source = asObject(state);
  const stored = source.limitProfiles;
  if (stored !== undefined && !isObject(stored)) throw limitsError("invalid_shape", "Limits must be objects.");
  const result: LimitPolicy = isObject(stored) ? cloneJson(stored) : {};
  if (source.limits === undefined && source.projects === undefined) return result;
  const limits = requireObject(source.limits, "Limits must be objects.") ?? {};
  const projects = requireObject(source.projects, "projects must be an object.") ?? {};
  const flags = asObject(source.unlimitedFlags);
  for (const [key, entry] of Object.entries(limits)) {
    if (!isObject(entry)) throw limitsError("invalid_shape", "Limits must be objects.");
    const path = legacyLimitPath(key);
    const legacy = { budget: { monthly: { enabled: limitFlag(flags, key) === false, limit: entry.limit ?? 0, warning: entry.warning ?? 0 } } };
    placeNode(result, path, mergePolicyNodes(legacy, nodeAt(result, path)));
  }
  if (!isObject(result.projects) && Object.keys(projects).length > 0) {
    if (result.projects !== undefined) throw limitsError("invalid_shape", "projects must be an object.");
    result.projects = {};
  }
  for (const [name, project] of Object.entries(projects)) {
    const converted = legacyNodeToPolicy(project);
    const storedNode = asObject(result.projects)[name];
    if (Object.keys(converted).length === 0 && storedNode === undefined) continue;
    (result.projects as JsonObject)[name] = mergePolicyNodes(converted, storedNode);
  }
  return result;
}

function placeNode(document: JsonObject, path: ScopePath, node: JsonObject): void {
  let cursor = document;
  for (let i = 0; i < path.length - 1; i += 1) {
    if (!isObject(cursor[path[i]])) cursor[path[i]] = {};
    cursor = cursor[path[i]] as JsonObject;
  }
  cursor[path[path.length - 1]] = node;
}

const changed = (a: unknown, b: unknown) => !policyEqual(a, b);
const monthlyRef = (path: ScopePath): BucketRef => ({ path, unit: "dollars", window: "monthly" });

// Writes members into a bucket, creating it disabled at zero when absent.
function writeMembers(policy: LimitPolicy, ref: BucketRef, members: JsonObject): LimitPolicy {
  const existing = bucketObject(policy, ref) ?? { enabled: false, limit: 0, warning: 0 };
  return setBucket(policy, ref, { ...existing, ...members });
}

function writeNodeEdits(policy: LimitPolicy, before: unknown, after: JsonObject, path: ScopePath): LimitPolicy {
  const prior = asObject(before);
  let out = policy;
  if (changed(prior.unlimited, after.unlimited) && after.unlimited !== undefined && typeof after.unlimited !== "boolean") {
    throw limitsError("invalid_number", "Unlimited must be true or false.", path);
  }
  const monthly: JsonObject = {};
  if (changed(prior.limit, after.limit) && after.limit !== undefined) monthly.limit = after.limit;
  if (changed(prior.warning, after.warning) && after.warning !== undefined) monthly.warning = after.warning;
  if (changed(prior.unlimited, after.unlimited) && after.unlimited !== undefined) monthly.enabled = after.unlimited === false;
  if (Object.keys(monthly).length > 0) out = writeMembers(out, monthlyRef(path), monthly);

  const priorBudget = asObject(prior.budget);
  for (const [window, bucket] of Object.entries(asObject(after.budget))) {
    if (changed(priorBudget[window], bucket)) out = setBucket(out, { path, unit: "dollars", window: window as "monthly" }, bucket);
  }

  for (const unit of RATE_UNITS) {
    const ref: BucketRef = { path, unit, window: "minute" };
    const fromRateLimits = asObject(after.rateLimits)[unit];
    const rateChanged = isObject(fromRateLimits) && changed(asObject(prior.rateLimits)[unit], fromRateLimits);
    const directChanged = isObject(after[unit]) && changed(prior[unit], after[unit]);
    if (rateChanged && directChanged && changed(fromRateLimits, after[unit])) {
      throw limitsError("legacy_mismatch", "Changed legacy rate buckets must agree in the same write.", path);
    }
    const written = rateChanged ? (fromRateLimits as JsonObject) : directChanged ? (after[unit] as JsonObject) : null;
    if (written) out = setBucket(out, ref, written);
    const cap = capField(unit);
    const flag = flagField(unit);
    const capChanged = changed(prior[cap], after[cap]) && after[cap] !== undefined;
    const flagChanged = changed(prior[flag], after[flag]) && after[flag] !== undefined;
    if (capChanged || flagChanged) {
      const fields: JsonObject = {};
      if (capChanged) fields.limit = after[cap];
      if (flagChanged) fields.enabled = after[flag] === true;
      if (written && Object.entries(fields).some(([k, v]) => written[k] !== v)) {
        throw limitsError("legacy_mismatch", "Changed legacy rate fields must match their policy bucket.", path);
      }
      out = writeMembers(out, ref, fields);
    }
  }

  const priorModels = asObject(prior.limitModels);
  const modelRpmWritten = new Map<string, JsonObject>();
  for (const [model, node] of Object.entries(asObject(after.limitModels))) {
    if (!isObject(node) || !changed(priorModels[model], node)) continue;
    const modelPath = [...path, "models", model];
    for (const [window, bucket] of Object.entries(asObject(node.budget))) {
      if (changed(asObject(asObject(priorModels[model]).budget)[window], bucket)) {
        out = setBucket(out, { path: modelPath, unit: "dollars", window: window as "monthly" }, bucket);
      }
    }
    for (const unit of RATE_UNITS) {
      const bucket = isObject(node[unit]) ? (isObject((node[unit] as JsonObject).minute) ? (node[unit] as JsonObject).minute : node[unit]) : null;
      if (bucket && changed(asObject(priorModels[model])[unit], node[unit])) {
        out = setBucket(out, { path: modelPath, unit, window: "minute" }, bucket);
        if (unit === "rpm") modelRpmWritten.set(model, bucket as JsonObject);
      }
    }
  }
  const priorCaps = asObject(prior.modelCaps);
  for (const [model, cap] of Object.entries(asObject(after.modelCaps))) {
    if (!changed(priorCaps[model], cap)) continue;
    // The editors write a model's RPM bucket and its cap together; the
    // bucket then stands (its warning included) and the cap must agree.
    const written = modelRpmWritten.get(model);
    if (written) {
      if (written.limit !== cap) throw limitsError("legacy_mismatch", "Changed legacy rate fields must match their policy bucket.", path);
      continue;
    }
    const ref: BucketRef = { path: [...path, "models", model], unit: "rpm", window: "minute" };
    const existing = bucketObject(out, ref);
    const enabled = existing && typeof existing.enabled === "boolean" ? existing.enabled : after.rpmEnabled === true;
    out = setBucket(out, ref, { ...(existing ?? {}), enabled, limit: cap, warning: 0 });
  }

  const priorProviders = asObject(prior.providers);
  for (const [provider, entry] of Object.entries(asObject(after.providers))) {
    if (isObject(entry) && changed(priorProviders[provider], entry)) {
      out = writeNodeEdits(out, priorProviders[provider], entry, [...path, "providers", provider]);
    }
  }
  return out;
}

// The policy path an unlimited flag speaks for, or null when it names no
// scope the enforcement knows.
function flagScope(key: string, state: JsonObject, policy: LimitPolicy): ScopePath | null {
  if (key === "global") return ["global"];
  const [kind, ...rest] = key.split("::");
  const name = rest.join("::");
  if (name.trim() === "" || name.trim() !== name) return null;
  if (kind === "project") return isObject(asObject(state.projects)[name]) ? ["projects", name] : null;
  if (kind === "provider") return isKnownProvider(name) ? ["providers", name] : null;
  if (kind === "model") {
    if (modelProviders(name).length === 0) return null;
    const existing = Object.keys(asObject(policy.models)).find((m) => normalizePolicyModel(m) === normalizePolicyModel(name));
    return ["models", existing ?? name];
  }
  return null;
}

export function mergeLegacyEdits(before: unknown, after: unknown, { validate = true }: { validate?: boolean } = {}): ProviderStateLike {
  const prior = asObject(before);
  const next = asObject(after);
  const original = policyFromLegacy(prior);
  let policy = policyFromLegacy(next);
  const profilesChanged = changed(prior.limitProfiles, next.limitProfiles);
  const fromProfiles = cloneJson(policy);

  const priorLimits = asObject(prior.limits);
  for (const [key, entry] of Object.entries(asObject(next.limits))) {
    if (!isObject(entry) || !changed(priorLimits[key], entry)) continue;
    const members: JsonObject = {};
    if (entry.limit !== undefined) members.limit = entry.limit;
    if (entry.warning !== undefined) members.warning = entry.warning;
    policy = writeMembers(policy, monthlyRef(legacyLimitPath(key)), members);
  }

  const priorProjects = asObject(prior.projects);
  for (const [name, project] of Object.entries(asObject(next.projects))) {
    if (isObject(project) && changed(priorProjects[name], project)) {
      policy = writeNodeEdits(policy, priorProjects[name], project, ["projects", name]);
    }
  }

  const priorFlags = asObject(prior.unlimitedFlags);
  for (const [key, flag] of Object.entries(asObject(next.unlimitedFlags))) {
    if (!changed(priorFlags[key], flag)) continue;
    if (typeof flag !== "boolean") throw limitsError("invalid_number", "Unlimited must be true or false.");
    const path = flagScope(key, next, policy);
    if (!path) continue;
    const ref = monthlyRef(path);
    if (flag && !bucketObject(policy, ref)) continue;
    policy = writeMembers(policy, ref, { enabled: !flag });
  }

  if (profilesChanged && changed(policy, fromProfiles)) {
    throw limitsError("legacy_mismatch", "Changed legacy values must match the canonical policy in the same write.");
  }
  if (validate) assertPolicyChange(original, policy);
  return { ...next, limitProfiles: policy };
}

export function legacyFromPolicy(state: unknown, policy: LimitPolicy): ProviderStateLike {
  const source = asObject(state);
  const projects: JsonObject = cloneJson(asObject(source.projects));
  for (const change of diffPolicies(policyFromLegacy(source), policy)) {
    const [root, project, ...rest] = change.path;
    const value = bucketObject(policy, change);
    if (root !== "projects" || !value || !hasOwn(value, "enabled") || !isObject(projects[project])) continue;
    const bucket: EditorBucket = { enabled: value.enabled as boolean, limit: value.limit as number, warning: (value.warning ?? 0) as number };
    const unit: LimitUnit = change.unit;
    try {
      const node = projects[project] as JsonObject;
      if (rest.length === 0) projects[project] = writeLegacyBucket(node, unit, change.window, bucket);
      else if (rest[0] === "providers") {
        const providers = asObject(node.providers);
        const entry = providers[rest[1]];
        if (!isObject(entry)) continue;
        if (rest.length === 2) providers[rest[1]] = writeLegacyBucket(entry, unit, change.window, bucket);
        else {
          const limitModels = asObject(entry.limitModels);
          limitModels[rest[3]] = cloneJson(nodeAt(policy, change.path));
          const updated: JsonObject = { ...entry, limitModels };
          if (unit === "rpm" && isObject(entry.modelCaps) && hasOwn(entry.modelCaps, rest[3])) {
            updated.modelCaps = { ...entry.modelCaps, [rest[3]]: bucket.limit };
          }
          providers[rest[1]] = updated;
        }
        projects[project] = { ...node, providers };
      } else if (rest[0] === "models" && isObject(node.limitModels)) {
        projects[project] = { ...node, limitModels: { ...node.limitModels, [rest[1]]: cloneJson(nodeAt(policy, change.path)) } };
      }
    } catch {
      // A bucket the older fields cannot hold stays in the policy only.
    }
  }
  const out: ProviderStateLike = { ...source, limitProfiles: cloneJson(policy) };
  if (source.projects !== undefined) out.projects = projects;
  const monthly = bucketObject(policy, monthlyRef(["global"]));
  if (monthly)
    out.limits = { ...asObject(source.limits), global: { ...asObject(asObject(source.limits).global), limit: monthly.limit, warning: monthly.warning } };
  return out;
}
