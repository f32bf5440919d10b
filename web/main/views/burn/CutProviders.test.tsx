// @vitest-environment happy-dom
import { describe, expect, it, vi } from "vitest";
import { render } from "preact";
import { CutProviders, cutProviders } from "./CutProviders";

describe("the burn view's cut providers", () => {
  it.each([
    ["no switches", undefined, []],
    ["only blocked ones, in name order", { openai: true, anthropic: true, google: false }, ["anthropic", "openai"]],
  ])("lists %s", (_name, switches, cut) => {
    expect(cutProviders(switches)).toEqual(cut);
  });

  it("names each cut provider and restores the one clicked", () => {
    const root = document.createElement("div");
    const onRestore = vi.fn();
    render(<CutProviders cut={["anthropic", "openai"]} onRestore={onRestore} />, root);
    const rows = [...root.querySelectorAll("[data-cut-provider]")];
    expect(rows.map((r) => r.querySelector("span")?.textContent)).toEqual(["⛔ ANTHROPIC CUT OFF — TRAFFIC BLOCKED", "⛔ OPENAI CUT OFF — TRAFFIC BLOCKED"]);
    rows[1].querySelector("button")?.click();
    expect(onRestore).toHaveBeenCalledWith("openai");
    render(<CutProviders cut={[]} onRestore={onRestore} />, root);
    expect(root.querySelector("[data-testid=cut-providers]")).toBeNull();
  });
});
