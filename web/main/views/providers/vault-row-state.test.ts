import { describe, expect, it } from "vitest";
import { PROXY_CAPTURE } from "../../../runtime/index";
import { adminPath, proxyPath, stateLine, vaultRowState, whyNoData } from "./vault-row-state";

const openai = PROXY_CAPTURE.openai;

describe("vault row state", () => {
  it.each([
    ["no record, no proxy support", "", {}, {}, undefined, "Awaiting backend collector diagnostics."],
    ["stored rows", "sk-a...1234", { stored_rows: 3 }, {}, openai, "Live API telemetry is stored for this provider."],
    [
      "proxy auth seen",
      "",
      { status: "missing_key" },
      { observed_rows: 0, last_proxy_at: "2026-03-04T10:00:00Z" },
      openai,
      "Observed request auth via proxy, but no persisted live rows are stored yet.",
    ],
    ["nothing stored or seen", "", { status: "missing_key" }, {}, openai, "No vault key stored and no proxy request auth observed yet."],
    ["recording paused", "sk-a...1234", { status: "paused" }, {}, openai, "Background Recording is OFF, so autonomous API sync is paused."],
    [
      "direct key only",
      "sk-a...1234",
      { status: "error", credential_sufficiency: "VALID FOR DIRECT API ONLY" },
      {},
      openai,
      "Direct API auth is present, but admin/org polling still lacks sufficient credential scope.",
    ],
    [
      "admin checked, no rows",
      "sk-a...1234",
      { status: "active", last_attempt_at: "2026-03-04T10:00:00Z" },
      {},
      openai,
      "The backend ran a collector check, but no live API rows were stored yet.",
    ],
    [
      "proxy only, partial",
      "sk-a...1234",
      { status: "unsupported", support_tier: "UNSUPPORTED" },
      {},
      PROXY_CAPTURE.together,
      "Proxy capture is available with partial metadata coverage.",
    ],
  ])("why no data: %s", (_name, masked, collector, proxy, capability, sentence) => {
    expect(whyNoData(vaultRowState(masked, collector, proxy, capability, false))).toBe(sentence);
  });

  it("names the capture paths and the state", () => {
    const seen = vaultRowState("", { capture_breakdown: { proxy_request: { stored_rows: 1 } } }, {}, openai, false);
    expect(proxyPath(seen, "")).toBe("Observed request auth · 1 row");
    expect(adminPath(seen)).toBe("Admin credential missing");
    expect(stateLine(seen)).toBe("No vault key stored · observed request auth via proxy.");
    const polled = vaultRowState(
      "sk-a...1234",
      { status: "active", capture_breakdown: { polling_admin: { stored_rows: 2 } }, key_source: "env" },
      {},
      openai,
      false,
    );
    expect(adminPath(polled)).toBe("Admin polling active · 2 rows");
    expect(stateLine(polled)).toBe("Environment key configured.");
    expect(proxyPath(vaultRowState("", {}, {}, undefined, false), "")).toBe("Proxy capture unsupported");
  });

  it("names the Vertex route for Google without a stored key, and not before the rows or seen auth", () => {
    const google = PROXY_CAPTURE.google;
    expect(whyNoData(vaultRowState("", { status: "missing_key" }, {}, google, true))).toBe(
      "Google Vertex AI / Cloud ADC is active for assistant calls. No vault key is required on this device; live API rows appear after successful assistant or proxy-captured requests.",
    );
    expect(whyNoData(vaultRowState("", { stored_rows: 2 }, {}, google, true))).toBe("Live API telemetry is stored for this provider.");
  });
});
