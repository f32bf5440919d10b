import { describe, expect, it } from "vitest";
import { providerIntegrationStatus, providerSelectableInMode, supportTierOf } from "./integration-status";

describe("providerIntegrationStatus", () => {
  it.each([
    // provider, mode, active, configured, deviceAuth, rows, state
    ["openai", "live", true, true, false, 3, "observed_live", "LIVE · OBSERVED"],
    ["openai", "sandbox", true, true, false, 3, "ready", "READY"],
    ["anthropic", "live", false, false, true, 0, "ready", "READY"],
    ["xai", "live", true, false, false, 0, "enabled", "ENABLED"],
    ["openrouter", "live", false, false, false, 0, "supported", "SUPPORTED"],
    ["cohere", "live", true, true, false, 9, "reference", "REFERENCE"],
  ])("%s in %s (active %s, key %s, device %s, %i rows) reads %s", (p, mode, active, key, device, rows, state, label) => {
    const s = providerIntegrationStatus(p, mode, active, key, device, rows, null);
    expect([s.state, s.label]).toEqual([state, label]);
  });

  it("names the sandbox demo store for a credential outside Live", () => {
    const s = providerIntegrationStatus("openai", "sandbox", true, true, false, 0);
    expect(s.detail).toBe(
      "Full Vexa Live path (credential, routing, attribution, cost). Credential configured in the sandbox demo store. Demo mode: traffic here is mode-local demo data, never Live evidence.",
    );
    expect([s.ready, s.observedLive, s.demo]).toEqual([true, false, true]);
  });

  it("counts observed rows with the last time in Live", () => {
    const s = providerIntegrationStatus("openai", "live", true, true, false, 3, "Dec 27 · 1:05 AM");
    expect(s.detail).toContain("Credential configured in the Live vault.");
    expect(s.detail).toContain("Observed Live API traffic: 3 persisted rows · last Dec 27 · 1:05 AM.");
    expect(providerIntegrationStatus("openai", "live", true, true, false, 1).detail).toContain("1 persisted row.");
  });

  it.each([
    ["together", "Vexa proxy route (partial usage capture); captured requests stay API proxy telemetry."],
    ["xai", "Vexa proxy route; captured requests stay API proxy telemetry."],
  ])("words the proxy tier of %s", (p, sentence) => {
    expect(providerIntegrationStatus(p, "live", false, false, false, 0).detail.startsWith(sentence)).toBe(true);
  });

  it("says nothing of traffic for a catalog-only provider in Live", () => {
    expect(providerIntegrationStatus("cohere", "live", false, false, false, 0).detail).toBe(
      "Catalog and API reference only — no Vexa route or collector yet. No credential configured yet.",
    );
  });

  it("device auth without a key needs no stored key", () => {
    expect(providerIntegrationStatus("google", "live", false, false, true, 0).detail).toContain("Device auth detected (no stored key needed).");
  });
});

describe("support tiers and Live selection", () => {
  it.each([
    ["OpenAI", "integrated"],
    ["mistral", "proxy"],
    ["openrouter", "assistant"],
    ["cohere", "catalog"],
  ])("%s is %s", (p, tier) => expect(supportTierOf(p)).toBe(tier));

  it.each([
    ["live", "openai", true],
    ["live", "mistral", false],
    ["showcase", "mistral", true],
  ])("in %s %s is selectable: %s", (mode, p, ok) => expect(providerSelectableInMode(mode, p)).toBe(ok));
});
