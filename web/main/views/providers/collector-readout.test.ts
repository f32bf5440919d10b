import { describe, expect, it } from "vitest";
import { answeredReadout, busyReadout, collectorStatusLabel, failedReadout } from "./collector-readout";

describe("collector readouts", () => {
  it.each([
    [true, { rows_added: 2, requests_added: 0, cost_added: 0 }, "OpenAI sync completed and stored new live API telemetry."],
    [true, { rows_added: 0, requests_added: 0, cost_added: 0.0000005 }, "OpenAI sync completed, but it did not add new live API rows."],
    [false, null, "OpenAI sync did not store live API telemetry."],
  ])("sync ok=%s delta=%j", (ok, delta, message) => {
    const r = answeredReadout("OpenAI", "sync", ok, { ok, delta, detail: "Read 3 rows." });
    expect(r.message).toBe(message);
    expect(r.tone).toBe(ok ? "success" : "warn");
    expect(r.detail).toBe("Read 3 rows.");
  });

  it("names validation and failures", () => {
    expect(busyReadout("Anthropic", "validate").message).toBe("Validating Anthropic collector credential...");
    expect(answeredReadout("Anthropic", "validate", false, {}).message).toBe("Anthropic collector validation did not pass.");
    expect(failedReadout("Anthropic", "sync", new Error(""))).toMatchObject({
      tone: "error",
      message: "Anthropic sync request failed.",
      detail: "Backend collector diagnostics are unavailable right now.",
    });
  });

  it.each([
    ["missing_key", "AUTH MISSING"],
    ["paused", "PAUSED"],
    ["nonsense", "PENDING"],
    [undefined, "PENDING"],
  ])("status %j reads %s", (status, label) => {
    expect(collectorStatusLabel(status).label).toBe(label);
  });
});
