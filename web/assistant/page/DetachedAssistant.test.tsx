// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import { installPageFakes, removePageFakes, type PageFakes } from "../../tests/unit-support/page-fakes";
import { cloudModelOptions, resolveModel, SELECTION_KEY } from "../../modules/assistant-project-scope/index";
import { DetachedAssistant } from "./DetachedAssistant";

let fakes: PageFakes;

beforeEach(() => {
  fakes = installPageFakes();
  vi.stubGlobal("fetch", async () => new Response("{}", { status: 404 }));
});

afterEach(() => {
  removePageFakes(fakes);
  localStorage.clear();
});

describe("the detached assistant's model drop-down", () => {
  it("shows the model the shared selection stores, named by its API id", async () => {
    const provider = "openai";
    // The detached list offers catalog ids; the selection holds the API id
    // the main view stores. Pick an option whose two ids differ and that is
    // not the first one, which the drop-down shows when it finds no match.
    const options = cloudModelOptions(provider, { detached: true });
    const chosen = options.slice(1).find((o) => resolveModel(provider, o.value) !== o.value);
    expect(chosen).toBeDefined();
    localStorage.setItem(
      SELECTION_KEY,
      JSON.stringify({ version: 3, runtime_class: "cloud", cloud: { provider, model: resolveModel(provider, chosen!.value) } }),
    );
    await act(async () => {
      render(<DetachedAssistant />, fakes.root);
    });
    const model = fakes.root.querySelector<HTMLButtonElement>('button[aria-label="Model"]');
    expect(model?.textContent).toContain(chosen!.label);
  });
});
