import { describe, expect, it } from "vitest";
import { APP_MODE_META, appModeMeta, normalizeAppMode } from "./app-mode";

describe("app mode normalisation", () => {
  it.each([
    [" Sandbox ", "sandbox"],
    [" Showcase ", "showcase"],
    ["SHOWCASE", "showcase"],
    ["showcase!", "live"],
    ["demo", "live"],
    ["", "live"],
    [null, "live"],
    [undefined, "live"],
    ["live", "live"],
  ])("reads %j as %s", (value, expected) => {
    expect(normalizeAppMode(value)).toBe(expected);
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
