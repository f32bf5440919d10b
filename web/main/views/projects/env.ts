// What every part of the Projects view reads: the mode, the settings, the
// provider-state store and its state, the registry and the root's writers.
import type { ProviderState, ProviderStateStore, ViewSettingsWriter } from "../../shared";
import type { BudgetDisplay } from "./budget";
import type { Registry } from "./galaxy-layout";

export interface NexusEnv {
  appMode: string;
  writer: ViewSettingsWriter;
  store: ProviderStateStore;
  state: ProviderState;
  registry: Registry;
  budgetOf(name: string, fallback: number | null): BudgetDisplay;
  // Flips a project's kill switch; live, only once the service accepted it.
  toggleKill(name: string): Promise<void>;
}

export const errorText = (error: unknown, fallback: string): string => (error instanceof Error && error.message ? error.message : fallback);
