import { describe, expect, it } from "vitest";
import { applyHaloPrefs, haloSavePayload } from "./halo-options";

const options = (prefs: ReturnType<typeof applyHaloPrefs>) => prefs.gauges.map((g) => g.option);

describe("HALO preferences", () => {
  it.each([
    ["no record", null, 1, ["budgetPressure", "projectPressure", "defcon"]],
    ["a count past three", { gaugeCount: 5, gauges: [{ family: "global", option: "budgetUsed" }] }, 3, ["budgetUsed", "projectPressure", "defcon"]],
    ["a count that is no number", { gaugeCount: "2", gauges: [{ option: "defcon" }] }, 1, ["defcon", "projectPressure", "defcon"]],
    ["unknown options only", { gaugeCount: 2, gauges: [{ option: "weather" }] }, 2, ["budgetPressure", "projectPressure", "defcon"]],
    [
      "unknown options dropped",
      { gaugeCount: 2, gauges: [{ option: "weather" }, { option: "contextPressure" }] },
      2,
      ["contextPressure", "projectPressure", "defcon"],
    ],
    ["a binding without gauges", { gaugeBinding: "defcon" }, 1, ["defcon", "projectPressure", "defcon"]],
    ["an unknown binding", { gaugeBinding: "weather", gaugeCount: 3 }, 1, ["budgetPressure", "projectPressure", "defcon"]],
  ])("applies %s", (_name, stored, count, expected) => {
    const prefs = applyHaloPrefs(stored);
    expect(prefs.gaugeCount).toBe(count);
    expect(options(prefs)).toEqual(expected);
  });

  it("takes the option's family when the entry names none", () => {
    expect(applyHaloPrefs({ gauges: [{ option: "contextPressure" }] }).gauges[0]).toEqual({ family: "context", option: "contextPressure" });
  });

  it("saves the gauges with the position and size it loaded, untouched", () => {
    const loaded = applyHaloPrefs({ gaugeCount: 1, gauges: [], position: { x: 40, y: 60 }, size: { width: 180, height: 180 } });
    const payload = haloSavePayload({ gaugeCount: 2, gauges: loaded.gauges }, loaded);
    expect(payload).toEqual({
      gaugeCount: 2,
      gauges: [
        { family: "global", option: "budgetPressure" },
        { family: "project", option: "projectPressure" },
        { family: "system", option: "defcon" },
      ],
      position: { x: 40, y: 60 },
      size: { width: 180, height: 180 },
    });
  });

  it("leaves position and size out when none was loaded, so the shell keeps its own", () => {
    const loaded = applyHaloPrefs({ gaugeCount: 1, position: null });
    expect(Object.keys(haloSavePayload(loaded, loaded))).toEqual(["gaugeCount", "gauges"]);
  });
});
