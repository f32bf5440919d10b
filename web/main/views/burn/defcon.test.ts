import { describe, expect, it } from "vitest";
import {
  defconLevel,
  knobPosition,
  levelBar,
  pinDialogForm,
  pinFailureText,
  pinFieldValue,
  pinFormError,
  protocolEntries,
  reachesCutoff,
  sliderAvailable,
  velocityText,
} from "./defcon";

describe("DEFCON table", () => {
  it.each([
    [1, "DEFCON 1", "#EF4444", "CRITICAL BURN — EMERGENCY CUTOFF RECOMMENDED", true],
    [2, "DEFCON 2", "#F97316", "SEVERE — Approaching rate limit threshold", false],
    [3, "DEFCON 3", "#F59E0B", "ELEVATED — Above-average burn velocity", false],
    [4, "DEFCON 4", "#22D3EE", "GUARDED — Normal operational tempo", false],
    [5, "DEFCON 5", "#10B981", "NOMINAL — All systems within safe parameters", false],
    [0, "DEFCON 5", "#10B981", "NOMINAL — All systems within safe parameters", false],
    [2.5, "DEFCON 5", "#10B981", "NOMINAL — All systems within safe parameters", false],
    ["2", "DEFCON 5", "#10B981", "NOMINAL — All systems within safe parameters", false],
  ])("level %s reads %s", (level, label, color, description, flashes) => {
    expect(defconLevel(level)).toMatchObject({ label, color, description, flashes });
  });

  it.each([
    [5, [true, false, false, false, false]],
    [3, [true, true, true, false, false]],
    [1, [true, true, true, true, true]],
    [9, [true, false, false, false, false]],
  ])("level %s lights the bar from 5 down to it", (level, lit) => {
    const bar = levelBar(level);
    expect(bar.map((s) => s.level)).toEqual([5, 4, 3, 2, 1]);
    expect(bar.map((s) => s.lit)).toEqual(lit);
    expect(bar[4].color).toBe("#EF4444");
  });

  it.each([
    [12345.6, "12,346"],
    [0, "0"],
    [null, "UNAVAILABLE"],
    [undefined, "UNAVAILABLE"],
    [Number.NaN, "UNAVAILABLE"],
    [Number.POSITIVE_INFINITY, "UNAVAILABLE"],
  ])("velocity %s reads %s", (v, text) => expect(velocityText(v)).toBe(text));
});

describe("cutoff slider", () => {
  it.each([
    [1, false, true],
    [2, false, true],
    [2, true, false],
    [3, false, false],
    [5, false, false],
  ])("level %s with the kill switch %s: slider %s", (level, active, shown) => expect(sliderAvailable(level, active)).toBe(shown));

  it.each([
    // pointer x, track left, track width -> knob position
    [100, 0, 400, 80],
    [5, 0, 400, 0],
    [900, 0, 400, 360],
    [150, 50, 400, 80],
  ])("pointer %s over a track at %s (%s wide) puts the knob at %s", (x, left, width, pos) => expect(knobPosition(x, left, width)).toBe(pos));

  it.each([
    [316.7, 400, false],
    [316.8, 400, true],
    [360, 400, true],
    [0, 40, false],
  ])("position %s on a %s px track reaches the cutoff: %s", (pos, width, reached) => expect(reachesCutoff(pos, width)).toBe(reached));
});

describe("PIN dialog", () => {
  it.each([
    [{ type: "global" } as const, "AUTHORIZE CUTOFF", "#EF4444"],
    [{ type: "provider", provider: "openai" } as const, "AUTHORIZE CUTOFF", "#EF4444"],
    [{ type: "disengage" } as const, "DISENGAGE KILL SWITCH", "#10B981"],
  ])("%o has the title %s", (action, title, color) => expect(pinDialogForm(action)).toMatchObject({ title, color }));

  it.each([
    ["12a3", "123"],
    ["1234567890", "12345678"],
    [" 9 9 ", "99"],
  ])("typing %j keeps %j", (typed, kept) => expect(pinFieldValue(typed)).toBe(kept));

  it.each([
    ["123", "PIN must be 4 digits."],
    ["12345", "PIN must be 4 digits."],
    ["", "PIN must be 4 digits."],
    ["1234", null],
  ])("confirming %j: %s", (pin, error) => expect(pinFormError(pin)).toBe(error));

  it.each([
    [{ message: "Incorrect Master PIN." }, "Incorrect Master PIN."],
    [{ message: "" }, "Incorrect PIN."],
    [null, "Incorrect PIN."],
  ])("a failure %o shows %s", (result, text) => expect(pinFailureText(result)).toBe(text));
});

describe("protocols dialog", () => {
  it("lists providers fastest first with names, colours and rounded TPM", () => {
    const entries = protocolEntries({ velocities: { google: 10.4, openai: 1500.6, mystery: 700 } });
    expect(entries.map((e) => [e.provider, e.tpmText])).toEqual([
      ["openai", "1,501 TPM"],
      ["mystery", "700 TPM"],
      ["google", "10 TPM"],
    ]);
    expect(entries[0].name).not.toBe("openai");
    expect(entries[1]).toMatchObject({ name: "mystery", color: "#FFFFFF" });
  });

  it.each([[{}], [null], [{ velocities: [] }]])("%o has no provider entries", (burn) => expect(protocolEntries(burn)).toEqual([]));
});
