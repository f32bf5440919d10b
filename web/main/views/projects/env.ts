// What every part of the Projects view reads: the mode, the settings, the
// provider-state store and its state, the registry and the root's writers.
import type { ProjectEditorValues, ProjectListEntry, ProviderState, ProviderStateStore, ViewSettingsWriter } from "../../shared";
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

// Changes one of the detail panel's editor values and marks its field touched.
export type EditValues = (field: string, change: (v: ProjectEditorValues) => ProjectEditorValues) => void;

// What the detail panel hands each of its sections: the project, the
// providers of it the registry knows (with the models whose caps are
// edited), and the editor values.
export interface PanelSectionProps {
  env: NexusEnv;
  project: ProjectListEntry;
  budget: BudgetDisplay;
  known: string[];
  providerModels: Record<string, string[]>;
  values: ProjectEditorValues;
  edit: EditValues;
}
