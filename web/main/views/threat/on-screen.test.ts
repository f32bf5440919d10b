import { describe, expect, it } from "vitest";
import { whileOnScreen } from "./on-screen";

// An intersection observer the test drives: `show(true)` reports the element
// entering the window, `show(false)` leaving it.
function fakeObserver() {
  const seen: { watched: Element[]; disconnected: boolean; report: (shown: boolean) => void } = { watched: [], disconnected: false, report: () => {} };
  class Observer {
    constructor(callback: (entries: { isIntersecting: boolean }[]) => void) {
      seen.report = (shown) => callback([{ isIntersecting: shown }]);
    }
    observe(element: Element) {
      seen.watched.push(element);
    }
    disconnect() {
      seen.disconnected = true;
    }
  }
  return { seen, Observer: Observer as unknown as typeof IntersectionObserver };
}

// Starts and stops of the motion, as "start" and "stop" in order.
function motion() {
  const log: string[] = [];
  const start = () => {
    log.push("start");
    return () => log.push("stop");
  };
  return { log, start };
}

describe("motion while on screen", () => {
  it.each([
    ["shown at once", [true], ["start"]],
    ["off screen from the start", [false], []],
    ["scrolled out and back", [true, false, true], ["start", "stop", "start"]],
    ["reported shown twice", [true, true], ["start"]],
    ["reported hidden twice", [true, false, false], ["start", "stop"]],
  ])("%s", (_name, reports, expected) => {
    const { seen, Observer } = fakeObserver();
    const { log, start } = motion();
    const element = {} as Element;
    whileOnScreen(element, start, Observer);
    expect(seen.watched).toEqual([element]);
    for (const shown of reports) seen.report(shown);
    expect(log).toEqual(expected);
  });

  it.each([
    ["running", [true], ["start", "stop"]],
    ["paused", [true, false], ["start", "stop"]],
  ])("stops the observer and the motion once when ended %s", (_name, reports, expected) => {
    const { seen, Observer } = fakeObserver();
    const { log, start } = motion();
    const end = whileOnScreen({} as Element, start, Observer);
    for (const shown of reports) seen.report(shown);
    end();
    end();
    expect(seen.disconnected).toBe(true);
    expect(log).toEqual(expected);
  });

  it("runs throughout where the page has no intersection observer", () => {
    const { log, start } = motion();
    const end = whileOnScreen({} as Element, start, null);
    expect(log).toEqual(["start"]);
    end();
    expect(log).toEqual(["start", "stop"]);
  });
});
