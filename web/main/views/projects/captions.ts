// The galaxy's texts: the focus caption of the selected project, the bottom
// caption by mode and posture, and the provider focus card.
import type { GalaxyPosture } from "./galaxy-layout";
import type { LimitPosture } from "./budget";
import { count } from "./formats";

const s = (n: number) => (n === 1 ? "" : "S");

export interface FocusCaptionInput {
  name: string;
  posture: LimitPosture;
  providers: number;
  models: number;
  unknownProviders: number;
  unmatchedModels: number;
}

export function focusCaption({ name, posture, providers, models, unknownProviders, unmatchedModels }: FocusCaptionInput): string[] {
  const routing =
    models === 0 ? `${providers} PROVIDER${s(providers)} · NO MODELS ASSIGNED` : `${providers} PROVIDER${s(providers)} · ${models} MODEL${s(models)}`;
  const lines = ["FOCUS //", name, posture.cause ? `${posture.label} · ${posture.cause}` : posture.label, routing];
  if (unknownProviders > 0) lines.push(`${unknownProviders} UNKNOWN PROVIDER${unknownProviders > 1 ? "S" : ""}`);
  if (unmatchedModels > 0) lines.push(`${unmatchedModels} UNMATCHED MODEL${unmatchedModels > 1 ? "S" : ""}`);
  return lines;
}

export function bottomCaption(appMode: string, posture: GalaxyPosture): string {
  if (appMode === "live") return "LIVE · STRUCTURE ONLY — LIVE PER-PROJECT TELEMETRY IS NOT AGGREGATED HERE YET";
  const suffix = posture === "dense" ? " · SIMPLIFIED OVERVIEW" : posture === "extreme" ? " · EXTREME DENSITY OVERVIEW" : "";
  return `${appMode.toUpperCase()} · MODE-SCOPED DEMO TELEMETRY${suffix}`;
}

export function providerFocusTexts(appMode: string, models: string[], tpm: number | null): { assigned: string; telemetry: string } {
  const n = models.length;
  const assigned = n === 0 ? "NO MODELS ASSIGNED TO THIS PROJECT" : `${n} MODEL${n === 1 ? "" : "S"} ASSIGNED`;
  const telemetry = appMode === "live" ? "STRUCTURE ONLY — TELEMETRY UNAVAILABLE" : tpm === null ? "TPM UNKNOWN" : `${count(tpm)} TPM`;
  return { assigned, telemetry };
}

export function planetLabel(name: string, tpm: number | null, telemetryKnown: boolean): string {
  return telemetryKnown && tpm !== null ? `${name.toUpperCase()} · ${count(tpm)} TPM` : name.toUpperCase();
}
