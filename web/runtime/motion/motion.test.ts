// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";
import { followMotion, MOTION_ATTRIBUTE, motionState, PAINT_ATTRIBUTE, watchMotion, type MotionState } from "./motion";

// A page whose visibility and reduced-motion preference the test sets.
function fakePage() {
  let visibility: DocumentVisibilityState = "visible";
  let reduced = false;
  const queryListeners = new Set<() => void>();
  Object.defineProperty(document, "visibilityState", { configurable: true, get: () => visibility });
  const win = {
    matchMedia: (query: string) => ({
      get matches() {
        return query === "(prefers-reduced-motion: reduce)" && reduced;
      },
      addEventListener: (_: string, fn: () => void) => queryListeners.add(fn),
      removeEventListener: (_: string, fn: () => void) => queryListeners.delete(fn),
    }),
  } as unknown as Window;
  return {
    win,
    queryListeners,
    setVisibility(next: DocumentVisibilityState) {
      visibility = next;
      document.dispatchEvent(new Event("visibilitychange"));
    },
    setReduced(next: boolean) {
      reduced = next;
      for (const fn of queryListeners) fn();
    },
  };
}

afterEach(() => {
  document.getElementById("vexa-motion-rules")?.remove();
  document.documentElement.removeAttribute(MOTION_ATTRIBUTE);
  document.documentElement.removeAttribute(PAINT_ATTRIBUTE);
});

describe("decorative motion", () => {
  it.each([
    ["visible", false, "on"],
    ["hidden", false, "hidden"],
    ["visible", true, "reduced"],
    ["hidden", true, "reduced"],
  ] as const)("a %s page with reduced motion %s is %s", (visibility, reduced, state) => {
    const page = fakePage();
    page.setReduced(reduced);
    page.setVisibility(visibility);
    expect(motionState(document, page.win)).toBe(state);
  });

  it("follows each change once and lets go when released", () => {
    const page = fakePage();
    const seen: MotionState[] = [];
    const stop = watchMotion((s) => seen.push(s), document, page.win);
    page.setVisibility("hidden");
    page.setVisibility("hidden");
    page.setVisibility("visible");
    page.setReduced(true);
    stop();
    page.setVisibility("hidden");
    expect(seen).toEqual(["on", "hidden", "on", "reduced"]);
    expect(page.queryListeners.size).toBe(0);
  });

  it("marks the root and installs the shared rules once", () => {
    const page = fakePage();
    const stopFirst = followMotion(document, page.win);
    const stopSecond = followMotion(document, page.win);
    expect(document.querySelectorAll("#vexa-motion-rules")).toHaveLength(1);
    const rules = document.getElementById("vexa-motion-rules")?.textContent ?? "";
    expect(rules).toContain(`:root[${MOTION_ATTRIBUTE}="hidden"] *`);
    expect(rules).toContain("animation-play-state:paused");
    expect(rules).toContain(`:root[${MOTION_ATTRIBUTE}="reduced"] *`);
    expect(document.documentElement.getAttribute(MOTION_ATTRIBUTE)).toBe("on");
    page.setVisibility("hidden");
    expect(document.documentElement.getAttribute(MOTION_ATTRIBUTE)).toBe("hidden");
    stopFirst();
    stopSecond();
  });

  it.each([
    ["off", "cpu"],
    ["on", null],
    ["engine", null],
    [undefined, null],
  ])("marks the root for CPU painting only when the framework says its views do not composite (%s)", (compositing, mark) => {
    const page = fakePage();
    Object.assign(page.win, { __NATIVE_COMPOSITING__: compositing });
    const stop = followMotion(document, page.win);
    expect(document.documentElement.getAttribute(PAINT_ATTRIBUTE)).toBe(mark);
    stop();
  });

  it("counts a window other windows fully cover as hidden, until it is uncovered", async () => {
    const page = fakePage();
    let deliver: ((payload: unknown) => void) | null = null;
    let listening = 0;
    Object.assign(page.win, {
      __NATIVE_BRIDGE__: {
        listen: async (event: string, handler: (payload: unknown) => void) => {
          if (event === "platform://window-obscured") deliver = handler;
          listening++;
          return () => listening--;
        },
      },
    });
    const seen: MotionState[] = [];
    const stop = watchMotion((s) => seen.push(s), document, page.win);
    await Promise.resolve();
    deliver!({ obscured: true });
    deliver!({ obscured: true });
    deliver!({ obscured: false });
    page.setReduced(true);
    deliver!({ obscured: true });
    stop();
    expect(seen).toEqual(["on", "hidden", "on", "reduced"]);
    expect(listening).toBe(0);
  });
});
