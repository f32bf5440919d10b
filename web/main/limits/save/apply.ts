// Applying a reviewed limit proposal: every check runs before anything is
// written; in live mode the backend's enforced settings are written first
// (with the revision the proposal was built on) and the local mirror after;
// in sandbox the provider-state store is the authority.
import {
  assertPolicyChange,
  asObject,
  canonicalJson,
  declarationsEqual,
  declaredChanges,
  diffPolicies,
  isLimitsValidationError,
  isObject,
  type DeclaredChange,
  type JsonObject,
  type LimitPolicy,
  type LimitViolation,
} from "../policy/index";
import { rebaseDraft, settingsFromPolicy } from "../changes/index";
import { apiClient, type FetchFn } from "../../../runtime/api/client";
import { getSettings } from "../../../runtime/api/settings";
import { MODE_HEADER } from "../../../runtime/request-stamp";
import type { CommitResult } from "../store/provider-store";
import { isOtherWindowConflict } from "../store/persistence-texts";

export type LimitApplyStatus = "saved" | "saved_degraded" | "noop" | "rejected" | "conflict" | "failed";

export interface LimitApplyResult {
  status: LimitApplyStatus;
  message: string;
  persisted: string[];
  notPersisted: string[];
  retryable?: boolean;
  settings?: unknown;
  violations?: LimitViolation[];
  current?: unknown;
}

export interface LiveLimitsAuthority {
  enforced_limits_v1: LimitPolicy;
  limits_revision: string;
}

export class LimitsRevisionConflict extends Error {
  readonly current: unknown;
  readonly status = 409;
  constructor(message = "Limits changed since this proposal was built.", current: unknown = undefined) {
    super(message);
    this.name = "LimitsRevisionConflict";
    this.current = current;
  }
}

const SANDBOX_SERVICE_COPY = "Sandbox service settings";

export type SaveSettings = (payload: JsonObject) => Promise<unknown>;
export type CommitLocal = (policy: LimitPolicy, baseline?: LimitPolicy | null) => Promise<CommitResult>;

const errorText = (error: unknown): string =>
  typeof error === "string" ? error : error instanceof Error ? error.message : isObject(error) && typeof error.message === "string" ? error.message : "";
const trimStops = (text: string) => text.replace(/[.\s]+$/, "");
const bare = (error: unknown) => trimStops(errorText(error)) || "unknown error";

const result = (status: LimitApplyStatus, message: string, extra: Partial<LimitApplyResult> = {}): LimitApplyResult => ({
  status,
  message,
  persisted: [],
  notPersisted: [],
  ...extra,
});

const ACTION_MODES = ["block", "observe", "reroute_same_provider_model"];

function canonicalFlightRules(value: unknown): unknown {
  if (!isObject(value)) return value;
  const mode = typeof value.action_mode === "string" ? value.action_mode.trim().toLowerCase() : "";
  const out: JsonObject = { ...value, action_mode: ACTION_MODES.includes(mode) ? mode : value.observe_override ? "observe" : "block" };
  if (typeof value.fallback_model === "string") out.fallback_model = value.fallback_model.trim();
  if (isObject(value.provider_fallback_models)) {
    const models: JsonObject = {};
    for (const [key, model] of Object.entries(value.provider_fallback_models)) {
      const text = typeof model === "string" ? model.trim() : "";
      if (text !== "") models[key.trim().toLowerCase()] = text;
    }
    out.provider_fallback_models = models;
  }
  return out;
}

// Keys sorted, empty objects dropped, flight rules in their one spelling.
function canonicalDocument(value: unknown, top = true): unknown {
  if (Array.isArray(value)) return value.map((v) => canonicalDocument(v, false));
  if (!isObject(value)) return value;
  const out: JsonObject = {};
  for (const key of Object.keys(value).sort()) {
    const raw = top && key === "flight_rules" ? canonicalFlightRules(value[key]) : value[key];
    const child = canonicalDocument(raw, false);
    if (isObject(child) && Object.keys(child).length === 0) continue;
    out[key] = child;
  }
  return out;
}

export interface ApplyLimitProposalInput {
  appMode: string;
  baseline: LimitPolicy;
  proposed: LimitPolicy;
  declared: DeclaredChange[];
  expectedRevision?: string | null;
  saveSettings?: SaveSettings | null;
  commitLocal: CommitLocal;
}

function isConflict(error: unknown): boolean {
  return error instanceof LimitsRevisionConflict || (isObject(error) && error.status === 409);
}

export async function applyLimitProposal(input: ApplyLimitProposalInput): Promise<LimitApplyResult> {
  const { appMode, baseline, proposed, declared, expectedRevision = null, saveSettings = null, commitLocal } = input;
  if (appMode === "showcase") return result("rejected", "Showcase limits are read-only. Nothing saved.");
  if (appMode !== "live" && appMode !== "sandbox") return result("rejected", "Unknown mode. Nothing saved.");
  const changes = declaredChanges(diffPolicies(baseline, proposed));
  if (changes.length === 0) return result("noop", "Nothing to change.");
  if (!declarationsEqual(changes, declared)) return result("rejected", "The proposal changed after it was reviewed. Nothing saved; review it again.");
  const expected = rebaseDraft(baseline, proposed, baseline);
  if (canonicalJson(canonicalDocument(expected)) !== canonicalJson(canonicalDocument(proposed))) {
    return result("rejected", "The proposal changes settings outside the reviewed limits (for example Flight Rules). Nothing saved.");
  }
  try {
    assertPolicyChange(baseline, proposed);
  } catch (error) {
    if (!isLimitsValidationError(error)) throw error;
    return result("rejected", `${error.message} Nothing saved.`, { violations: error.violations });
  }

  if (appMode === "live") {
    if (!saveSettings) return result("failed", "Live settings could not be saved. Nothing saved.");
    let settings: unknown;
    try {
      settings = await saveSettings({ ...settingsFromPolicy(proposed), expected_limits_revision: expectedRevision, expected_limits_changes: changes });
    } catch (error) {
      if (isConflict(error)) {
        return result("conflict", "Live limits changed since this proposal was built. Nothing saved. Recalculate to review the current limits.", {
          current: isObject(error) ? error.current : undefined,
        });
      }
      if (isLimitsValidationError(error)) return result("rejected", `${error.message} Nothing saved.`, { violations: error.violations });
      return result("failed", `${trimStops(errorText(error)) || "Live settings could not be saved"}. Nothing saved.`);
    }
    if (settings === null || settings === undefined || settings === "") return result("failed", "Live settings could not be saved. Nothing saved.");
    const stored = isObject(asObject(settings).enforced_limits_v1) ? (asObject(settings).enforced_limits_v1 as LimitPolicy) : proposed;
    const persisted = ["Live enforcement settings"];
    try {
      const commit = await commitLocal(stored);
      persisted.push(...commit.persisted);
      if (commit.notPersisted.length > 0) {
        return result("saved_degraded", `Saved to Live enforcement. Not updated: ${commit.notPersisted.join(", ")}.`, {
          retryable: true,
          persisted,
          notPersisted: commit.notPersisted,
          settings,
        });
      }
    } catch (error) {
      return result("saved_degraded", `Saved to Live enforcement. Local mirror not updated: ${bare(error)}.`, {
        retryable: true,
        persisted,
        notPersisted: ["Local limits mirror"],
        settings,
      });
    }
    return result("saved", "Saved to Live enforcement.", { persisted, settings });
  }

  let commit: CommitResult;
  try {
    commit = await commitLocal(proposed, baseline);
  } catch (error) {
    const text = errorText(error);
    if (isOtherWindowConflict(text)) {
      return result("conflict", "Sandbox limits changed in another Vexa window. Nothing saved. Recalculate to review the current limits.");
    }
    return result("failed", `${trimStops(text) || "Sandbox limits could not be saved"}. Nothing saved.`);
  }
  // The service keeps its own sandbox copy; "saved" means both answered, so
  // a refused or unreachable service makes the result degraded.
  const notPersisted = [...commit.notPersisted];
  if (saveSettings) {
    try {
      const reply = await saveSettings(settingsFromPolicy(proposed));
      if (reply === null || reply === undefined) notPersisted.push(SANDBOX_SERVICE_COPY);
    } catch {
      notPersisted.push(SANDBOX_SERVICE_COPY);
    }
  }
  const notice = commit.notice ? ` ${commit.notice}` : "";
  if (notPersisted.length > 0) {
    return result("saved_degraded", `Saved to ${commit.persisted.join(", ")}. Not updated: ${notPersisted.join(", ")}.${notice}`, {
      persisted: commit.persisted,
      notPersisted,
    });
  }
  return result("saved", `Saved to Sandbox limits.${notice}`, { persisted: commit.persisted });
}

// The live record's limits and revision, read fresh whatever mode the page is in.
export async function loadLiveLimitsAuthority(apiBase: string, fetchFn?: FetchFn): Promise<LiveLimitsAuthority> {
  const answer = await getSettings(apiClient(apiBase, fetchFn), { headers: { [MODE_HEADER]: "live" }, cache: "no-store" });
  if (!answer.ok && answer.status === 0) throw new Error(answer.error ?? "Live settings could not be read");
  if (answer.status !== 200) throw new Error(`Live settings could not be read (HTTP ${answer.status})`);
  const body = asObject(answer.ok ? answer.value : null);
  if (typeof body.limits_revision !== "string" || body.limits_revision === "" || !isObject(body.enforced_limits_v1)) {
    throw new Error("Live settings did not include a limits revision");
  }
  return { enforced_limits_v1: body.enforced_limits_v1, limits_revision: body.limits_revision };
}

export async function retryLiveMirror({
  loadAuthority,
  commitLocal,
  attempts = 3,
}: {
  loadAuthority: () => Promise<LiveLimitsAuthority>;
  commitLocal: CommitLocal;
  attempts?: number;
}): Promise<LimitApplyResult> {
  const degraded = (message: string, extra: Partial<LimitApplyResult> = {}) =>
    result("saved_degraded", message, { retryable: true, persisted: [], notPersisted: ["Local limits mirror"], ...extra });
  for (let round = 0; round < attempts; round += 1) {
    let authority: LiveLimitsAuthority;
    try {
      authority = await loadAuthority();
    } catch (error) {
      return degraded(
        `Live enforcement is unchanged. Mirror not updated: the current Live limits could not be read (${bare(error)}), so nothing was overwritten.`,
      );
    }
    let commit: CommitResult;
    try {
      commit = await commitLocal(authority.enforced_limits_v1);
    } catch (error) {
      return degraded(`Live enforcement is unchanged. Local mirror still not updated: ${bare(error)}.`);
    }
    let again: LiveLimitsAuthority;
    try {
      again = await loadAuthority();
    } catch (error) {
      return degraded(
        `Live enforcement is unchanged. The mirror was written from revision ${authority.limits_revision}, but that revision could not be re-confirmed (${bare(error)}). Retry to verify.`,
      );
    }
    if (again.limits_revision !== authority.limits_revision) continue;
    if (commit.notPersisted.length > 0) {
      return degraded(`Live enforcement is unchanged. Not updated: ${commit.notPersisted.join(", ")}.`, {
        persisted: commit.persisted,
        notPersisted: commit.notPersisted,
      });
    }
    return result(
      "saved",
      `Local mirror synced to the current Live limits (revision ${authority.limits_revision}). Live enforcement was not changed by this retry.`,
      {
        retryable: false,
        persisted: commit.persisted,
        settings: authority,
      },
    );
  }
  return degraded("Live enforcement is unchanged. Live limits kept changing during the retry; the mirror may hold an older revision. Retry again.");
}
