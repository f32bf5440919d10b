import { describe, expect, it } from "vitest";
import { startReloadTriggers } from "./reload-triggers";

function targets(state: DocumentVisibilityState) {
  const listeners = new Map<string, EventListenerOrEventListenerObject>();
  const target = {
    addEventListener: (type: string, fn: EventListenerOrEventListenerObject) => void listeners.set(type, fn),
    removeEventListener: (type: string) => void listeners.delete(type),
  };
  const fire = (type: string) => (listeners.get(type) as (() => void) | undefined)?.();
  return { win: target, doc: { ...target, visibilityState: state }, fire, listeners };
}

describe("reload triggers", () => {
  it("reloads on show but not on hide, and one show firing focus and visibility reloads once", () => {
    const t = targets("hidden");
    let clock = 0;
    let reloads = 0;
    const stop = startReloadTriggers({ reload: () => reloads++, intervalMs: null, loadAtStart: false, settleMs: 250, now: () => clock, ...t });
    t.fire("visibilitychange");
    expect(reloads).toBe(0);
    t.doc.visibilityState = "visible";
    t.fire("visibilitychange");
    clock += 40;
    t.fire("focus");
    expect(reloads).toBe(1);
    clock += 250;
    t.fire("focus");
    expect(reloads).toBe(2);
    stop();
    expect(t.listeners.size).toBe(0);
  });

  it("keeps its poll's timer only while the document shows", () => {
    const t = targets("hidden");
    const timers = new Set<number>();
    let next = 0;
    let reloads = 0;
    const ticks = new Map<number, () => void>();
    const stop = startReloadTriggers({
      reload: () => reloads++,
      intervalMs: 1500,
      loadAtStart: false,
      setIntervalFn: (fn) => {
        timers.add(++next);
        ticks.set(next, fn);
        return next;
      },
      clearIntervalFn: (h) => timers.delete(h as number),
      ...t,
    });
    expect(timers.size).toBe(0);
    t.doc.visibilityState = "visible";
    t.fire("visibilitychange");
    expect([timers.size, reloads]).toEqual([1, 1]);
    for (const id of timers) ticks.get(id)?.();
    expect(reloads).toBe(2);
    t.doc.visibilityState = "hidden";
    t.fire("visibilitychange");
    expect(timers.size).toBe(0);
    t.doc.visibilityState = "visible";
    t.fire("visibilitychange");
    expect(timers.size).toBe(1);
    stop();
    expect(timers.size).toBe(0);
  });
});
