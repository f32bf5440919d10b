// The small rules behind saving, revealing, copying and deleting a stored
// provider key: masks, request paths and bodies, and the outcome texts.
import { formatUsd } from "../../modules/useCockpitProjectScope/index";
import { isValidPin } from "../security/pin-client";

export type KeySource = "env" | "vault" | "local" | string;

export function maskKey(key: string | null | undefined): string {
  if (!key) return "";
  return key.slice(0, 8) + "•".repeat(Math.max(0, key.length - 8));
}

export function formatStatusTime(time: unknown): string {
  if (time === null || time === undefined || time === "") return "";
  const date = new Date(typeof time === "number" || typeof time === "string" ? time : Number.NaN);
  if (Number.isNaN(date.getTime())) return "";
  return date.toLocaleString("en-US", { month: "short", day: "numeric", hour: "numeric", minute: "2-digit" }).replace(", ", " · ");
}

// A money amount with "+" when the service says it is only a lower bound.
export function moneyWithPartial(amount: unknown, partial: boolean): string {
  const text = formatUsd(amount, "—");
  return partial && text !== "—" ? `${text}+` : text;
}

export function masterPinInputError(pin: string): string {
  if (pin === "") return "Enter the 4-digit Master PIN.";
  if (!isValidPin(pin)) return "PIN must be 4 digits.";
  return "";
}

export interface KeyRevealState {
  provider: string;
  projectName: string;
  purpose: string;
  label: string;
  pin: string;
  error: string;
  busy: boolean;
}

export function keyRevealState(provider: string, projectName = "", providerName = "", purpose = "reveal"): KeyRevealState {
  const key = provider.trim().toLowerCase();
  const base = providerName || key || "Provider";
  return { provider: key, projectName, purpose, label: projectName ? `${base} · ${projectName}` : base, pin: "", error: "", busy: false };
}

export function apiKeySettingsPatch(provider: string, key: string): { api_keys: Record<string, string> } {
  return { api_keys: { [provider]: key.trim() } };
}

export interface KeyOutcome {
  tone: "success" | "error";
  message: string;
  detail: string;
}

export function keyRevealOutcome(label: string, purpose: string, ok: boolean, detail = ""): KeyOutcome {
  const copy = purpose === "copy";
  if (ok) {
    return {
      tone: "success",
      message: `${label} key ${copy ? "copied." : "revealed for 12 seconds."}`,
      detail: copy ? "Copied after Master PIN unlock." : "Unlocked with Master PIN. Hide or wait for automatic masking.",
    };
  }
  return { tone: "error", message: `${label} key ${copy ? "copy" : "reveal"} failed.`, detail: detail || "Stored vault key is unavailable right now." };
}

export function keyDeleteOutcome(label: string, hadEnvKey: boolean, ok: boolean, detail = ""): KeyOutcome {
  if (ok) {
    return {
      tone: "success",
      message: `${label} vault key deleted.`,
      detail: hadEnvKey ? "Environment key remains active. No vault key is stored for this provider." : "No vault key is stored for this provider.",
    };
  }
  return { tone: "error", message: `${label} key delete failed.`, detail: detail || "The live backend did not accept this credential delete request." };
}

export interface KeyRowState {
  hasVaultKey: boolean;
  hasEnvKey: boolean;
}

export interface ApiKeyActions {
  canSave: boolean;
  canReveal: boolean;
  canDelete: boolean;
  saveLabel: string;
}

export function apiKeyActions(appMode: string, hasDraftKey: boolean, rowState: KeyRowState): ApiKeyActions {
  const live = appMode === "live";
  let saveLabel: string;
  if (live) saveLabel = rowState.hasVaultKey || rowState.hasEnvKey ? "UPDATE KEY" : "SAVE KEY";
  else saveLabel = rowState.hasVaultKey ? "UPDATE DEMO KEY" : "SAVE DEMO KEY";
  return { canSave: hasDraftKey, canReveal: live && rowState.hasVaultKey, canDelete: rowState.hasVaultKey, saveLabel };
}

// The source chip over a known key and the tooltip that says where it lives.
export function keySourceLabel(source: KeySource | null | undefined): string {
  if (source === "env") return "ENV ACTIVE";
  if (source === "vault") return "VAULT SAVED";
  if (source === "local") return "LOCAL SAVED";
  return "SAVED ON THIS COMPUTER";
}

export function keySourceTooltip(source: KeySource | null | undefined): string {
  if (source === "env") return "Read from the backend environment; not stored by Vexa.";
  return "Sealed in Vexa's local database on this computer, encrypted with a key file kept beside it.";
}
