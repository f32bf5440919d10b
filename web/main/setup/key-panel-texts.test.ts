import { describe, expect, it } from "vitest";
import { closedKeyText, collectorLines, collectorStatusChip, proxyBlock, readoutDelta, sufficiencyChip, supportTierChip } from "./key-panel-texts";

describe("chips", () => {
  it.each([
    ["active", "ACTIVE"],
    ["partial", "PARTIAL"],
    ["missing_key", "AUTH MISSING"],
    ["paused", "PAUSED"],
    ["unsupported", "UNSUPPORTED"],
    ["error", "ERROR"],
    ["idle", "PENDING"],
    [undefined, "PENDING"],
  ])("collector status %j reads %s", (status, label) => expect(collectorStatusChip(status).label).toBe(label));

  it.each([
    ["SUPPORTED", "SUPPORTED"],
    ["PARTIAL", "PARTIAL"],
    ["maybe", "UNSUPPORTED"],
  ])("support tier %j reads %s", (tier, label) => expect(supportTierChip(tier).label).toBe(label));

  it.each([
    ["VALID FOR COLLECTOR", "VALID FOR COLLECTOR"],
    ["AUTH MISSING", "AUTH MISSING"],
    [null, "UNKNOWN"],
  ])("sufficiency %j reads %s", (value, label) => expect(sufficiencyChip(value).label).toBe(label));
});

describe("closed view texts", () => {
  it.each([
    ["sk-a…wxyz", "", "vault", "sk-a…wxyz"],
    ["", "sk-proj-12345", "", "sk-proj-•••••"],
    ["", "", "env", "ENV CONFIGURED"],
    ["", "", "", "NO KEY CONFIGURED"],
  ])("mask %j key %j source %j", (mask, key, source, shown) => expect(closedKeyText(mask, key, source)).toBe(shown));

  it.each([
    [{}, ["No live API telemetry stored yet"]],
    [{ stored_rows: 2, stored_cost: 1.25, stored_cost_partial: true, detail: "Polling." }, ["Polling.", "2 live API rows stored · $1.25+"]],
    [{ stored_rows: 1, stored_cost: 0.5 }, ["1 live API row stored · $0.50"]],
    [{ last_ingest_at: "bad", last_result: "HTTP 401" }, ["No live API telemetry stored yet", "HTTP 401"]],
  ])("collector lines of %j", (status, lines) => expect(collectorLines(status)).toEqual(lines));

  it("names the ingest and attempt times when known", () => {
    const lines = collectorLines({ last_ingest_at: "2026-03-04T05:06:00", last_attempt_at: "2026-03-04T05:07:00" });
    expect(lines[0]).toMatch(/^Last stored live API telemetry Mar 4 · 5:06/);
    expect(lines[1]).toMatch(/^Last attempt Mar 4 · 5:07/);
  });
});

describe("the per-request proxy block", () => {
  const base = "http://127.0.0.1:9/proxy/openai/v1";

  it("is absent without a route or a capability record", () => {
    expect(proxyBlock({}, null, base)).toBeNull();
  });

  it("reads the proxy status of a capturable provider", () => {
    const block = proxyBlock({ supported: true, support_tier: "SUPPORTED", observed_rows: 1, detail: "Per-request capture." }, null, base);
    expect(block).toMatchObject({ tier: "SUPPORTED", detail: "Per-request capture.", capturable: true });
    expect(block?.lines).toEqual([`Base URL ${base} · No proxy-captured rows observed yet`, "1 live row · — requests · —"]);
  });

  // The service's proxy record answers the row count only; a count or a cost
  // it does not answer is unknown, and one it answers as 0 is none.
  it.each([
    ["no proxy record", {}, "— live rows · — requests · —"],
    ["rows only", { observed_rows: 3 }, "3 live rows · — requests · —"],
    ["answered zeros", { observed_rows: 0, observed_requests: 0, observed_cost: 0 }, "0 live rows · 0 requests · $0.00"],
    ["every figure", { observed_rows: 2, requests: 1, cost: 0.5, cost_partial: true }, "2 live rows · 1 request · $0.50+"],
  ])("counts with %s", (_name, status, line) => {
    expect(proxyBlock({ supported: true, ...status }, null, base)?.lines[1]).toBe(line);
  });

  it("falls back to the capability's tier and the default detail", () => {
    const block = proxyBlock({}, { proxyCapture: true, proxyCaptureTier: "PARTIAL" }, base);
    expect(block?.tier).toBe("PARTIAL");
    expect(block?.detail).toMatch(/^Point your SDK base URL at Vexa's local proxy/);
  });

  it("says a provider without a route has none yet", () => {
    expect(proxyBlock({}, { proxyCapture: false }, base)).toMatchObject({
      tier: "NOT YET IMPLEMENTED",
      detail: "This provider does not have a request-side Vexa proxy route yet.",
      lines: [],
    });
  });

  it("words the readout delta", () => {
    expect(readoutDelta({ rows_added: 3, requests_added: 2, cost_added: 0.5 })).toBe("Delta: +3 rows · +2 requests · +$0.50");
  });
});
