import { describe, expect, it } from "vitest";
import { ProviderStateStore, type StorageLike, type Timers } from "../../limits/store/index";
import type { JsonObject, LimitPolicy } from "../../shared";
import { newProjectRecord } from "./ProjectsTab";
import { saveLimitsDraft } from "./save";

const memoryStorage = (): StorageLike => {
  const data = new Map<string, string>();
  return { getItem: (k) => data.get(k) ?? null, setItem: (k, v) => void data.set(k, v) };
};
const idleTimers: Timers = { setTimeout: () => 0, clearTimeout: () => {}, setInterval: () => 0, clearInterval: () => {} };

function storeWithProject(mode: "live" | "sandbox", name: string) {
  const store = new ProviderStateStore({ mode, shell: null, storage: memoryStorage(), reportError: () => {}, timers: idleTimers });
  store.addProject(name, newProjectRecord(name, "openai", [], new Date("2026-12-01")));
  return store;
}

const withProjectLimit = (name: string, enabled: boolean): LimitPolicy => ({
  global: { budget: { monthly: { enabled: false, limit: 100, warning: 80 } } },
  projects: { [name]: { budget: { monthly: { enabled, limit: 10, warning: 8 } } } },
});

describe("saving the Limits draft", () => {
  it.each(["live", "sandbox"] as const)("turns a new project's limit on in %s and mirrors it as window buckets", async (mode) => {
    const store = storeWithProject(mode, "Acme");
    const stored = withProjectLimit("Acme", false);
    const draft = withProjectLimit("Acme", true);
    const sent: JsonObject[] = [];
    const result = await saveLimitsDraft({
      appMode: mode,
      stored,
      draft,
      revision: "r1",
      exiting: false,
      legacyKeys: [],
      projectNames: ["Acme"],
      store,
      onSaveLimitSettings: async (payload) => {
        sent.push(payload);
        return { enforced_limits_v1: payload.enforced_limits_v1, limits_revision: "r2" };
      },
    });
    expect(result).toMatchObject({ revision: "r2", mirrorError: null });
    const project = store.getState().projects.Acme as JsonObject;
    expect(project).toMatchObject({ budget: { monthly: { enabled: true, limit: 10, warning: 8 } }, limit: 10, unlimited: false });
    expect(sent[0].expected_limits_revision).toBe(mode === "live" ? "r1" : undefined);
  });

  it("moves to the answered revision even when the local mirror refuses the policy", async () => {
    const store = storeWithProject("live", "Acme");
    store.updateProject = () => {
      throw new Error("Project settings could not be kept.");
    };
    const result = await saveLimitsDraft({
      appMode: "live",
      stored: withProjectLimit("Acme", false),
      draft: withProjectLimit("Acme", true),
      revision: "r1",
      exiting: false,
      legacyKeys: [],
      projectNames: ["Acme"],
      store,
      onSaveLimitSettings: async (payload) => ({ enforced_limits_v1: payload.enforced_limits_v1, limits_revision: "r2" }),
    });
    expect(result).toMatchObject({ revision: "r2", mirrorError: "Project settings could not be kept." });
  });
});
