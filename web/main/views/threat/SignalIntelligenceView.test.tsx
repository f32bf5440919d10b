// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import { countRenders } from "../../../tests/unit-support/render-counts";
import { SignalIntelligenceView } from "./index";

const burn = (openaiTpm: number) => ({ velocities: { openai: openaiTpm, anthropic: 1200 }, costs: { openai: 0.4, anthropic: 0.2 } });
const pulseRows = (root: HTMLElement) => [...root.querySelectorAll("[data-pulse-row]")].map((r) => r.getAttribute("data-pulse-row"));

describe("the Signal Intelligence view", () => {
  it("draws nothing again when the main window redraws with the same records, and new records at once", async () => {
    const root = document.body.appendChild(document.createElement("div"));
    const stats = { providers: { openai: { requests: 3 } } };
    const first = burn(900);
    await act(async () => render(<SignalIntelligenceView appMode="showcase" burnData={first} usageData={stats} />, root));
    expect(pulseRows(root)).toEqual(["anthropic", "openai"]);
    const renders = countRenders();
    try {
      for (let i = 0; i < 3; i++) await act(async () => render(<SignalIntelligenceView appMode="showcase" burnData={first} usageData={stats} />, root));
      expect(renders.of("SignalIntelligenceView")).toBe(0);
      await act(async () => render(<SignalIntelligenceView appMode="showcase" burnData={burn(5000)} usageData={stats} />, root));
      expect(renders.of("SignalIntelligenceView")).toBeGreaterThan(0);
      expect(pulseRows(root)).toEqual(["openai", "anthropic"]);
    } finally {
      renders.stop();
      render(null, root);
      root.remove();
    }
  });
});
