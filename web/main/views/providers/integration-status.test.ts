import { describe, expect, it } from "vitest";
import { nextProviderLimits, providerIntegrationStatus, providerSelectableInMode } from "./integration-status";

describe("integration status", () => {
  it.each([
    ["openai", "live", false, false, 3, "observed_live"],
    ["openai", "sandbox", false, true, 3, "ready"],
    ["openai", "live", true, false, 0, "enabled"],
    ["openai", "live", false, false, 0, "supported"],
    ["nonexistent-provider", "live", true, true, 9, "reference"],
  ] as const)("%s in %s (active %s, configured %s, rows %i) is %s", (provider, mode, active, configured, rows, state) => {
    expect(providerIntegrationStatus(provider, mode, active, configured, false, rows, "").state).toBe(state);
  });

  it("selects every provider outside live", () => {
    expect(providerSelectableInMode("showcase", "nonexistent-provider")).toBe(true);
    expect(providerSelectableInMode("live", "nonexistent-provider")).toBe(false);
  });

  it("lowers the warning with a budget below it in the same change", () => {
    expect(nextProviderLimits({ limit: 100, warning: 80 }, "limit", 50)).toEqual({ limit: 50, warning: 50 });
    expect(nextProviderLimits({ limit: 100, warning: 80 }, "warning", 90)).toEqual({ limit: 100, warning: 90 });
  });
});
