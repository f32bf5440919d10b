import { describe, expect, it } from "vitest";
import { normalizeSettings } from "./settings-record";
import { projectKeyHandlers } from "./project-keys";

describe("project key handlers", () => {
  it("saves and removes an override in one settings write each", async () => {
    const writes: Array<[string, unknown]> = [];
    const handlers = projectKeyHandlers(normalizeSettings({}), null, async (key, value) => (writes.push([key, value]), true));
    expect(await handlers.save("ALPHA", "openai", "sk-project-123456")).toBe(true);
    expect(await handlers.remove("ALPHA", "openai")).toBe(true);
    expect(writes).toEqual([
      ["project_api_keys", { ALPHA: { openai: "sk-project-123456" } }],
      ["project_api_keys", { ALPHA: { openai: "" } }],
    ]);
  });

  it("reads masks from the settings and key sources from the background status", () => {
    const settings = normalizeSettings({ api_keys_masked: { openai: "sk-g...1111" }, project_api_keys_masked: { ALPHA: { openai: "sk-p...2222" } } });
    const status = { api: { providers: { anthropic: { key_source: "env" }, openai: { key_source: "vault" }, broken: { key_source: 3 } } } };
    const handlers = projectKeyHandlers(settings, status, async () => true);
    expect(handlers.globalMasked).toEqual({ openai: "sk-g...1111" });
    expect(handlers.projectMasked).toEqual({ ALPHA: { openai: "sk-p...2222" } });
    expect(handlers.globalSources).toEqual({ anthropic: "env", openai: "vault" });
  });
});
