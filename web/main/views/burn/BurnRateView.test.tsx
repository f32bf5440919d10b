// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import { countRenders } from "../../../tests/unit-support/render-counts";
import type { ViewSlices } from "../../core/view-inputs";
import { BurnRateView } from "./index";
import { domRoot } from "../../../tests/unit-support/dom-root";

const root = domRoot();

const burn = (velocity: number) => ({ mode: "showcase", defcon: 3, total_burn_velocity: velocity, providers: {} });
const settings = { provider_killswitches: {}, kill_switch_active: false };
const updateSetting = async () => undefined;

// The slices as the main window hands them over on each of its redraws: new
// objects around the records it keeps.
function slices(records: { burn: unknown; defcon?: number; settings?: object; highlight?: string | null }) {
  return {
    data: { appMode: "showcase", burn: records.burn, metrics: { defcon: records.defcon ?? 3 } },
    writer: { settings: records.settings ?? settings, updateSetting, setKillSwitchActive: () => undefined },
    selection: { burnHighlight: records.highlight ?? null },
  } as unknown as Pick<ViewSlices, "data" | "writer" | "selection">;
}

const first = burn(4200);

describe("the Burn Rate view", () => {
  it.each([
    ["new burn figures", { burn: burn(5100) }],
    ["another DEFCON level", { burn: first, defcon: 2 }],
    ["changed settings", { burn: first, settings: { ...settings, kill_switch_active: true } }],
    ["a highlighted provider", { burn: first, highlight: "openai" }],
  ])("draws again for %s, and not for a redraw that hands it the same records", async (_, changed) => {
    const draw = (records: Parameters<typeof slices>[0]) => act(async () => render(<BurnRateView {...slices(records)} tokenSlot={null} />, root()));
    await draw({ burn: first });
    const renders = countRenders();
    try {
      for (let i = 0; i < 3; i++) await draw({ burn: first });
      expect(renders.of("BurnRateView")).toBe(0);
      await draw(changed);
      expect(renders.of("BurnRateView")).toBeGreaterThan(0);
    } finally {
      renders.stop();
    }
  });
});

describe("the trajectory panel's glow", () => {
  it.each([
    { path: "cpu", ratio: 1, drawn: true },
    { path: "cpu", ratio: 2, drawn: true },
    { path: "cpu", ratio: 1.25, drawn: false },
    { path: "composited", ratio: 1, drawn: false },
  ])("on the $path path at pixel ratio $ratio is drawn into a canvas: $drawn", async ({ path, ratio, drawn }) => {
    const before = window.devicePixelRatio;
    Object.assign(window, { __NATIVE_COMPOSITING__: path === "cpu" ? "off" : undefined, devicePixelRatio: ratio });
    try {
      await act(async () => render(<BurnRateView {...slices({ burn: first })} tokenSlot={null} />, root()));
      const panel = root().querySelector("[data-testid=orbit-panel]");
      expect(panel?.classList.contains("glow-drawn")).toBe(drawn);
      expect(panel?.querySelector(":scope > canvas.panel-glow") !== null).toBe(drawn);
    } finally {
      await act(async () => render(null, root()));
      delete (window as unknown as Record<string, unknown>).__NATIVE_COMPOSITING__;
      Object.assign(window, { devicePixelRatio: before });
    }
  });
});
