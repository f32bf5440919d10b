// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { render } from "preact";
import { useState } from "preact/hooks";
import { act } from "preact/test-utils";
import { domRoot } from "../../../tests/unit-support/dom-root";
import type { NexusEnv } from "./env";
import type { Registry } from "./galaxy-layout";
import { RoutingEditor } from "./RoutingEditor";
import type { RoutingDraft } from "./routing";
import { SpawnDialog } from "./SpawnDialog";

const root = domRoot();

const REGISTRY: Registry = {
  openai: {
    name: "OpenAI",
    color: "#10A37F",
    models: [
      { id: "a", name: "gpt-a" },
      { id: "b", name: "gpt-b" },
      { id: "c", name: "gpt-c" },
    ],
  },
};
const env = { registry: REGISTRY, state: { activeModels: { openai: ["gpt-a", "gpt-c"] }, projects: {} }, store: {} } as unknown as NexusEnv;

// Each pick row's buttons as "name pressed".
const picks = () =>
  [...root().querySelectorAll(".nexus-picks")].map((row) =>
    [...row.querySelectorAll("button")].map((b) => `${b.textContent} ${b.getAttribute("aria-pressed")}`),
  );
const click = (text: string) => act(() => [...root().querySelectorAll<HTMLButtonElement>(".nexus-picks button")].find((b) => b.textContent === text)?.click());

describe("the model picks", () => {
  it("in the routing editor: enabled and assigned models, a disabled one marked, and the unmatched records toggle", () => {
    function Editor() {
      const [draft, setDraft] = useState<RoutingDraft>({
        providers: ["openai"],
        assigned: ["gpt-b"],
        models: ["gpt-b"],
        unmatched: ["old-x"],
        keptUnmatched: [],
      });
      return <RoutingEditor env={env} draft={draft} setDraft={setDraft} onApply={() => {}} onCancel={() => {}} />;
    }
    act(() => render(<Editor />, root()));
    expect(picks()).toEqual([["gpt-a false", "gpt-b DISABLED true", "gpt-c false"], ["old-x false"]]);
    click("gpt-a");
    click("gpt-b DISABLED");
    click("old-x");
    expect(picks()).toEqual([["gpt-a true", "gpt-b DISABLED false", "gpt-c false"], ["old-x true"]]);
  });

  it("in the spawn dialog: the provider's enabled models toggle", () => {
    act(() => render(<SpawnDialog env={env} onClose={() => {}} onSpawned={() => {}} />, root()));
    const name = root().querySelector<HTMLInputElement>('input[type="text"]') as HTMLInputElement;
    act(() => {
      name.value = "atlas";
      name.dispatchEvent(new Event("input", { bubbles: true }));
    });
    act(() => [...root().querySelectorAll("button")].find((b) => b.textContent?.startsWith("CONTINUE"))?.click());
    act(() => root().querySelector<HTMLInputElement>('.nexus-provider-pick input[type="checkbox"]')?.click());
    expect(picks()).toEqual([["gpt-a false", "gpt-c false"]]);
    click("gpt-c");
    expect(picks()).toEqual([["gpt-a false", "gpt-c true"]]);
    click("gpt-c");
    expect(picks()).toEqual([["gpt-a false", "gpt-c false"]]);
  });
});
