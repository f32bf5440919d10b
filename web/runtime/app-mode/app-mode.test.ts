import { describe, expect, it } from "vitest";
import { APP_MODE_META, appModeMeta, normalizeAppMode } from "./app-mode";
import cases from "./app-mode-cases.json";

describe("app mode normalisation", () => {
  it.each(cases.cases)("reads $input as $mode", ({ input, mode }) => {
    expect(normalizeAppMode(input)).toBe(mode);
  });

  it.each([[undefined], [42]])("reads %j as live", (value) => {
    expect(normalizeAppMode(value)).toBe("live");
  });
});

describe("mode presentation", () => {
  it("carries the sandbox label and its isolation note", () => {
    expect(appModeMeta("sandbox").label).toBe("SANDBOX");
    expect(appModeMeta("sandbox").note).toContain("isolated from live telemetry");
  });

  it.each(["demo", undefined, "toString"])("falls back to the live record for %j", (key) => {
    expect(appModeMeta(key)).toBe(APP_MODE_META.live);
  });

  it("is frozen", () => {
    expect(Object.isFrozen(APP_MODE_META)).toBe(true);
    expect(Object.isFrozen(APP_MODE_META.live)).toBe(true);
  });
});
