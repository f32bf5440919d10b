// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import { domRoot } from "../../tests/unit-support/dom-root";
import { NO_BREACH, type InAppAlert } from "../alerts/alert-derivation";
import { AlertStrip } from "./AlertStrip";

// An observer the test moves: it reports the mark above the strip as on the
// page or scrolled past the top.
class FakeObserver {
  static live: FakeObserver[] = [];
  constructor(private readonly report: (entries: Partial<IntersectionObserverEntry>[]) => void) {
    FakeObserver.live.push(this);
  }
  observe() {}
  disconnect() {
    FakeObserver.live = FakeObserver.live.filter((o) => o !== this);
  }
  static scrolled(past: boolean) {
    for (const o of FakeObserver.live) o.report([{ isIntersecting: !past, boundingClientRect: { top: past ? -40 : 10 } as DOMRectReadOnly }]);
  }
}

const root = domRoot();
const banner = (level: InAppAlert["level"], key = "k1"): InAppAlert => ({ ...NO_BREACH, visible: true, level, key, title: "Global enforced block active" });
const show = (b: InAppAlert) => act(() => render(<AlertStrip banner={b} onOpenControl={() => {}} onDismiss={() => {}} />, root()));
const padding = () => document.documentElement.style.scrollPaddingTop;
const scrolled = (past: boolean) => act(() => FakeObserver.scrolled(past));

beforeEach(() => {
  FakeObserver.live = [];
  vi.stubGlobal("IntersectionObserver", FakeObserver);
});

afterEach(() => {
  vi.unstubAllGlobals();
  document.documentElement.style.removeProperty("scroll-padding-top");
});

describe("the limit strip's scroll padding", () => {
  it("is the stuck strip's own only while it is stuck", () => {
    show(banner("limit"));
    expect(padding()).toBe("");
    scrolled(true);
    expect(root().querySelector(".system-alert-strip.stuck")).not.toBeNull();
    expect(padding()).toMatch(/^\d+px$/);
    scrolled(false);
    expect(root().querySelector(".system-alert-strip.stuck")).toBeNull();
    expect(padding()).toBe("");
    scrolled(true);
    expect(padding()).toMatch(/^\d+px$/);
  });

  it.each([
    ["the banner drops to a warning", () => show(banner("warning"))],
    ["the banner goes away", () => act(() => render(null, root()))],
  ])("goes when %s", (_, leave) => {
    show(banner("limit"));
    scrolled(true);
    leave();
    expect(padding()).toBe("");
  });
});
