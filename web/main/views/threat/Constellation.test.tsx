// @vitest-environment happy-dom
import { describe, expect, it, vi } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import { Constellation } from "./Constellation";
import type { ConstellationNode } from "./signal-model";

// The real layout, counting how many are made: each owns a force simulation,
// and making one asks the engine for an animation frame before it can be
// stopped.
const made = vi.hoisted(() => ({ layouts: 0 }));
vi.mock("./constellation-layout", async (importOriginal) => {
  const real = await importOriginal<typeof import("./constellation-layout")>();
  class Counted extends real.ConstellationLayout {
    constructor(width: number, height: number) {
      super(width, height);
      made.layouts++;
    }
  }
  return { ...real, ConstellationLayout: Counted };
});

const nodes = (tokens: number): ConstellationNode[] => [
  { id: "openai:gpt-4o", provider: "openai", name: "GPT-4o", tokens, requests: 3, cost: 0.01, severity: 0.2, tier: "active" },
  { id: "anthropic:claude", provider: "anthropic", name: "Claude", tokens: tokens * 2, requests: 5, cost: 0.02, severity: 0.4, tier: "active" },
];

describe("the model constellation", () => {
  it("makes its force layout once, not on every re-render with fresh figures", async () => {
    made.layouts = 0;
    const root = document.body.appendChild(document.createElement("div"));
    for (const tokens of [100, 200, 300, 400])
      await act(async () => render(<Constellation nodes={nodes(tokens)} source="simulated" compact={false} motion={false} />, root));
    expect(made.layouts).toBe(1);
    render(null, root);
    root.remove();
  });
});
