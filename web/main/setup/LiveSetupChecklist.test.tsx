// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import { LiveSetupChecklist } from "./LiveSetupChecklist";
import { liveSetupSteps } from "./setup-steps";
import { domRoot } from "../../tests/unit-support/dom-root";

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const root = domRoot();

const button = (text: string) => [...root().querySelectorAll<HTMLButtonElement>("button")].find((b) => b.textContent?.trim() === text);
const step = (id: string) => root().querySelector<HTMLElement>(`[data-step="${id}"]`);

function show(steps = liveSetupSteps({ api: { providers: { openai: { configured: true } } } }, 0, 0, true, {}, "http://127.0.0.1:9")) {
  const onNav = vi.fn();
  const onDismiss = vi.fn();
  act(() => render(<LiveSetupChecklist steps={steps} onNav={onNav} onDismiss={onDismiss} />, root()));
  return { onNav, onDismiss };
}

describe("the live setup checklist", () => {
  it("shows progress, and a done step keeps only its check, title and detail", () => {
    const { onNav } = show();
    expect(root().querySelector(".setup-count")?.textContent).toBe("1/5");
    expect(root().querySelector<HTMLElement>(".setup-bar i")?.style.width).toBe("20%");
    expect(step("key")?.dataset.done).toBe("true");
    expect(step("key")?.textContent).toContain("✓");
    expect(button("ADD KEY →")).toBeUndefined();
    act(() => button("SET LIMIT →")?.click());
    expect(onNav).toHaveBeenCalledWith("limits");
  });

  it("HIDE dismisses", () => {
    const { onDismiss } = show();
    act(() => button("HIDE")?.click());
    expect(onDismiss).toHaveBeenCalledOnce();
  });

  it("opens one how-to list at a time and closes it with GOT IT", () => {
    show();
    expect(step("extension")?.querySelector(".setup-howto")).toBeNull();
    act(() => button("HOW TO")?.click());
    expect(step("extension")?.querySelectorAll(".setup-howto li")).toHaveLength(3);
    act(() => button("GOT IT")?.click());
    expect(step("extension")?.querySelector(".setup-howto")).toBeNull();
  });

  it("copies the snippet and says so for a moment; a refused clipboard changes nothing", async () => {
    const writeText = vi.fn(() => Promise.resolve());
    vi.stubGlobal("navigator", { clipboard: { writeText } });
    show();
    const copy = () => root().querySelector<HTMLButtonElement>(".setup-snippet");
    vi.useFakeTimers();
    await act(async () => {
      copy()?.click();
      for (let i = 0; i < 5; i++) await Promise.resolve();
    });
    expect(writeText).toHaveBeenCalledWith('base_url="http://127.0.0.1:9/proxy/openai/v1"');
    expect(copy()?.textContent).toContain("COPIED ✓");
    act(() => {
      vi.advanceTimersByTime(1400);
    });
    expect(copy()?.textContent).not.toContain("COPIED ✓");
    writeText.mockImplementationOnce(() => Promise.reject(new Error("denied")));
    document.execCommand = () => false;
    await act(async () => copy()?.click());
    expect(copy()?.textContent).not.toContain("COPIED ✓");
  });

  it("opens the close-and-quit rows with their note, then hides them", () => {
    show();
    act(() => button("WHAT HAPPENS WHEN I CLOSE OR QUIT?")?.click());
    const table = root().querySelector('[data-testid="close-quit"]');
    expect(table?.querySelectorAll("li")).toHaveLength(6);
    expect(table?.querySelector("b")?.textContent).toBe("Red X on the main window (Background Monitoring OFF, the default)");
    expect(table?.textContent).toContain("Start at login is off");
    const hides = [...root().querySelectorAll<HTMLButtonElement>("button")].filter((b) => b.textContent === "HIDE");
    act(() => hides[1]?.click());
    expect(root().querySelector('[data-testid="close-quit"]')).toBeNull();
  });
});
