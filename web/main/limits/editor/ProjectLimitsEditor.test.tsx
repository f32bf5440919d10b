// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import { ProviderStateStore } from "../store/index";
import { takeStashedProposal } from "../changes/index";
import { ProjectLimitsEditor } from "./ProjectLimitsEditor";
import { domRoot } from "../../../tests/unit-support/dom-root";

const root = domRoot();
let unsubscribe = () => {};

beforeEach(() => {
  vi.useFakeTimers();
  // happy-dom lays nothing out; a jump only needs the call to exist.
  HTMLElement.prototype.scrollIntoView = () => {};
});

afterEach(async () => {
  unsubscribe();
  render(null, root());
  // A proposal the unmount's failed closing save kept is not the next test's.
  for (let i = 0; i < 5; i += 1) await Promise.resolve();
  takeStashedProposal("sandbox", "project-limits");
  vi.useRealTimers();
});

function editorWith(globalLimit: number) {
  const data = new Map<string, string>();
  const storage = { getItem: (k: string) => data.get(k) ?? null, setItem: (k: string, v: string) => void data.set(k, v) };
  const store = new ProviderStateStore({ mode: "sandbox", shell: null, storage, reportError: () => {} });
  const policy = { global: { budget: { monthly: { enabled: true, limit: globalLimit, warning: globalLimit * 0.8 } } } };
  store.updateLimitProfiles(policy);
  store.addProject("Orbit", { limit: 10, warning: 8, unlimited: true, provider: "openai", providers: { openai: { active: true } } });
  const draw = () =>
    render(
      <ProjectLimitsEditor
        isOpen
        onClose={() => {}}
        focusProject="Orbit"
        appMode="sandbox"
        settings={{ enforced_limits_v1: policy, limits_revision: "r1" }}
        onSaveLimitSettings={null}
        store={store}
        state={store.getSnapshot().state}
      />,
      root(),
    );
  act(draw);
  unsubscribe = store.subscribe(() => act(draw));
  return store;
}

const bar = () => root().querySelector(".plm-save-bar span")?.textContent;
const click = (el: Element | null | undefined) => act(() => (el as HTMLElement).click());
const projectCard = () => root().querySelector('[id="plm-scope-projects/Orbit"]');

describe("ProjectLimitsEditor", () => {
  it("keeps a pending proposal across an Edit jump to the limiting ceiling", () => {
    editorWith(50);
    click(projectCard()?.querySelector('.plm-pause button[role="switch"]'));
    expect(bar()).toBe("Unsaved proposal");
    // The paused provider's cap line is limited by the project's ceiling.
    const provider = projectCard()?.querySelector('[id="plm-scope-projects/Orbit/providers/openai"]');
    click(provider?.querySelector(".plm-expand"));
    const edit = provider?.querySelector(".lim-capline-edit");
    expect(edit?.textContent).toBe("Edit Project Orbit monthly");
    click(edit);
    expect(bar()).toBe("Unsaved proposal retained");
    expect(root().querySelector(".plm-save-bar")?.textContent).toContain("DISCARD");
  });

  it("names the one parent increase a provider above the global ceiling needs", () => {
    editorWith(50);
    const provider = projectCard()?.querySelector('[id="plm-scope-projects/Orbit/providers/openai"]');
    click(provider?.querySelector('.plm-provider-head button[role="switch"]'));
    expect(bar()).toBe("Unsaved · needs 1 parent increase");
    expect([...root().querySelectorAll(".plm-save-bar button")].map((b) => b.textContent)).toEqual(["REVIEW 1 INCREASE", "DISCARD"]);
  });

  it("saves a sandbox edit 700 ms after the last one into the store alone", () => {
    const store = editorWith(50);
    click(projectCard()?.querySelector('.plm-pause button[role="switch"]'));
    act(() => void vi.advanceTimersByTime(699));
    expect(bar()).toBe("Unsaved proposal");
    act(() => void vi.advanceTimersByTime(1));
    return vi.waitFor(() => {
      expect(store.getSnapshot().state.limitProfiles?.projects).toMatchObject({ Orbit: { budget: { monthly: { enabled: true, limit: 10 } } } });
      expect(bar()).toBe("All synced");
    });
  });
});
