// The provider state store: seeds, repair, operations and persistence.
export * from "./seeds";
export * from "./readers";
export { findProviderForModel, registryTiers } from "./catalog";
export { maskApiKey, isMaskedKey } from "./api-keys";
export { loadedState, mergeOverSeed, repairState, liveRepair } from "./repair";
export { demoSpendTick } from "./actions";
export * from "./provider-store";
export * from "./persistence-texts";
export { createProviderStateStore, shellProviderState, useProviderStateStore } from "./useProviderStateStore";
