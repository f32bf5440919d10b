import { describe, expect, it } from "vitest";
import { ProviderStateStore } from "../../limits/store/index";
import { newProjectRecord } from "./ProjectsTab";

describe("a project added in the Limits view", () => {
  it("is a record the provider-state store keeps, paused at $10 a month", async () => {
    const errors: string[] = [];
    const data = new Map<string, string>();
    const storage = { getItem: (k: string) => data.get(k) ?? null, setItem: (k: string, v: string) => void data.set(k, v) };
    const store = new ProviderStateStore({ mode: "live", shell: null, storage, reportError: (t) => errors.push(t) });
    store.updateLimitProfiles({ global: { budget: { monthly: { enabled: true, limit: 50, warning: 40 } } } });
    const record = newProjectRecord("Orbit", "openai", [], new Date("2026-03-04T10:00:00Z"));
    expect(record).toMatchObject({ limit: 10, warning: 8, unlimited: true, provider: "openai", createdAt: "2026-03-04" });
    expect(record.id).toMatch(/^proj_[0-9a-z]{7}$/);
    store.addProject("Orbit", record);
    await Promise.resolve();
    expect(errors).toEqual([]);
    expect(store.getSnapshot().state.projects.Orbit).toMatchObject({ limit: 10, warning: 8, unlimited: true });
    store.dispose();
  });
});
