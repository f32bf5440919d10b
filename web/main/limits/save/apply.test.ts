import { describe, expect, it } from "vitest";
import { declaredChanges, diffPolicies, type LimitPolicy } from "../policy/index";
import type { CommitResult } from "../store/index";
import { applyLimitProposal, LimitsRevisionConflict, retryLiveMirror, type LiveLimitsAuthority } from "./index";

const monthly = (limit: number) => ({ enabled: true, limit, warning: 0 });
const baseline: LimitPolicy = { global: { budget: { monthly: monthly(300) } }, flight_rules: { action_mode: "block", fallback_model: "x" } };
const proposed: LimitPolicy = { ...baseline, global: { budget: { monthly: monthly(400) } } };
const declared = declaredChanges(diffPolicies(baseline, proposed));
const saved: CommitResult = { persisted: ["Live native limits store"], notPersisted: [] };

function recorder(answer: () => Promise<unknown>) {
  const calls: unknown[] = [];
  return { calls, fn: (payload: unknown) => (calls.push(payload), answer()) };
}

describe("applying a reviewed proposal", () => {
  it.each([
    ["showcase", { appMode: "showcase" }, "Showcase limits are read-only. Nothing saved."],
    ["an unknown mode", { appMode: "demo" }, "Unknown mode. Nothing saved."],
    ["an edit after review", { declared: [] }, "The proposal changed after it was reviewed. Nothing saved; review it again."],
    [
      "a flight rules change",
      { proposed: { ...proposed, flight_rules: { action_mode: "block", fallback_model: "y" } } },
      "The proposal changes settings outside the reviewed limits (for example Flight Rules). Nothing saved.",
    ],
    [
      "a hierarchy break",
      {
        proposed: { ...proposed, projects: { A: { budget: { monthly: monthly(900) } } } },
        declared: declaredChanges(diffPolicies(baseline, { ...proposed, projects: { A: { budget: { monthly: monthly(900) } } } })),
      },
      "Project A monthly exceeds 1 active applicable limit. Nothing saved.",
    ],
  ])("rejects %s before any request", async (_name, override, message) => {
    const save = recorder(async () => ({}));
    const commits: unknown[] = [];
    const result = await applyLimitProposal({
      appMode: "live",
      baseline,
      proposed,
      declared,
      expectedRevision: "r1",
      saveSettings: save.fn,
      commitLocal: async (p) => (commits.push(p), saved),
      ...(override as object),
    });
    expect([result.status, result.message]).toEqual(["rejected", message]);
    expect([save.calls, commits]).toEqual([[], []]);
  });

  it("treats a respelled action mode as no change", async () => {
    const respelled = { ...proposed, flight_rules: { action_mode: "  BLOCK ", fallback_model: "x" } };
    const result = await applyLimitProposal({
      appMode: "live",
      baseline,
      proposed: respelled,
      declared,
      saveSettings: async () => ({}),
      commitLocal: async () => saved,
    });
    expect(result.status).toBe("saved");
  });

  it.each([
    [
      "a 409",
      () => Promise.reject(Object.assign(new Error("x"), { status: 409 })),
      "conflict",
      "Live limits changed since this proposal was built. Nothing saved. Recalculate to review the current limits.",
    ],
    [
      "a revision conflict",
      () => Promise.reject(new LimitsRevisionConflict()),
      "conflict",
      "Live limits changed since this proposal was built. Nothing saved. Recalculate to review the current limits.",
    ],
    ["another failure", () => Promise.reject(new Error("Backend down. ")), "failed", "Backend down. Nothing saved."],
    ["an empty reply", () => Promise.resolve(null), "failed", "Live settings could not be saved. Nothing saved."],
  ])("answers %s from the live settings write without touching the mirror", async (_name, answer, status, message) => {
    const commits: unknown[] = [];
    const result = await applyLimitProposal({
      appMode: "live",
      baseline,
      proposed,
      declared,
      expectedRevision: "r1",
      saveSettings: answer,
      commitLocal: async (p) => (commits.push(p), saved),
    });
    expect([result.status, result.message, commits]).toEqual([status, message, []]);
  });

  it("writes live enforcement with its revision and then the mirror from the backend's policy", async () => {
    const save = recorder(async () => ({ enforced_limits_v1: { stored: true } }));
    const commits: unknown[] = [];
    const result = await applyLimitProposal({
      appMode: "live",
      baseline,
      proposed,
      declared,
      expectedRevision: "r1",
      saveSettings: save.fn,
      commitLocal: async (p) => (commits.push(p), saved),
    });
    expect([result.status, result.message, result.persisted]).toEqual([
      "saved",
      "Saved to Live enforcement.",
      ["Live enforcement settings", "Live native limits store"],
    ]);
    expect(save.calls[0]).toMatchObject({ expected_limits_revision: "r1", expected_limits_changes: declared, budget_limit: 400 });
    expect(commits).toEqual([{ stored: true }]);
  });

  it("is degraded and retryable when the shell refuses the mirror as another window's change", async () => {
    const text = "Limits changed in another Vexa window. Nothing was saved natively; reopen this window to review the current limits.";
    const result = await applyLimitProposal({
      appMode: "live",
      baseline,
      proposed,
      declared,
      saveSettings: async () => ({}),
      commitLocal: () => Promise.reject(text),
    });
    expect(result).toMatchObject({ status: "saved_degraded", retryable: true, notPersisted: ["Local limits mirror"] });
    expect(result.message).toBe(`Saved to Live enforcement. Local mirror not updated: ${text.replace(/\.$/, "")}.`);
  });

  it("reports a sandbox save as saved only when the service answered too", async () => {
    const commit = async (): Promise<CommitResult> => ({ persisted: ["Sandbox native limits store"], notPersisted: [] });
    const ok = await applyLimitProposal({ appMode: "sandbox", baseline, proposed, declared, saveSettings: async () => ({}), commitLocal: commit });
    expect([ok.status, ok.message]).toEqual(["saved", "Saved to Sandbox limits."]);
    const refused = await applyLimitProposal({
      appMode: "sandbox",
      baseline,
      proposed,
      declared,
      saveSettings: () => Promise.reject(new Error("500")),
      commitLocal: commit,
    });
    expect([refused.status, refused.message]).toEqual(["saved_degraded", "Saved to Sandbox native limits store. Not updated: Sandbox service settings."]);
  });
});

describe("retrying the live mirror", () => {
  const authority = (revision: string): LiveLimitsAuthority => ({ enforced_limits_v1: { r: revision }, limits_revision: revision });

  it("syncs when the revision holds still and gives up after three moving rounds", async () => {
    const steady = await retryLiveMirror({ loadAuthority: async () => authority("a"), commitLocal: async () => saved });
    expect([steady.status, steady.message]).toEqual([
      "saved",
      "Local mirror synced to the current Live limits (revision a). Live enforcement was not changed by this retry.",
    ]);
    let n = 0;
    const moving = await retryLiveMirror({ loadAuthority: async () => authority(String(n++)), commitLocal: async () => saved });
    expect(moving.message).toBe(
      "Live enforcement is unchanged. Live limits kept changing during the retry; the mirror may hold an older revision. Retry again.",
    );
    const unreadable = await retryLiveMirror({
      loadAuthority: () => Promise.reject(new Error("Live settings could not be read (HTTP 500)")),
      commitLocal: async () => saved,
    });
    expect(unreadable.message).toBe(
      "Live enforcement is unchanged. Mirror not updated: the current Live limits could not be read (Live settings could not be read (HTTP 500)), so nothing was overwritten.",
    );
  });
});
