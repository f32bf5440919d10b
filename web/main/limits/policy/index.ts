// The limit policy contract: the document, its buckets, validation, ceilings
// and differences.
export * from "./amounts";
export * from "./document";
export * from "./validate";
export * from "./ceiling";
export { normalizePolicyModel, modelProviders, MODEL_PROVIDER_MEMBERSHIP, KNOWN_POLICY_PROVIDERS } from "./membership";
export { asObject, canonicalJson, cloneJson, hasOwn, isObject, policyEqual, type JsonObject } from "./json";
