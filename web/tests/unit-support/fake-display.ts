// A window for paced-motion tests on vitest's fake clock: its display runs
// the animation frames asked for every 60th of a second, starting `phaseMs`
// into the test (never while the page is hidden, as the engine does), and
// counts every frame the page asked for. `compositing: "off"` is the
// framework's word for views painted on the CPU; `reduce` answers the
// reduced-motion media query.
export const DISPLAY_MS = 1000 / 60;

export interface FakeDisplay {
  win: Window;
  // The time of the display frame running its callbacks now, else null.
  inFrame(): number | null;
  asked(): number;
  pending(): number;
  hide(hidden: boolean): void;
  reduce(reduced: boolean): void;
  stop(): void;
}

export function fakeDisplay(phaseMs: number, { compositing = null }: { compositing?: "off" | null } = {}): FakeDisplay {
  const frames = new Map<number, (now: number) => void>();
  let running: number | null = null;
  const doc = { visibilityState: "visible" as DocumentVisibilityState };
  let next = 1;
  let asked = 0;
  let reduced = false;
  let clock: ReturnType<typeof setInterval> | undefined;
  const start = setTimeout(() => {
    clock = setInterval(() => {
      if (doc.visibilityState === "hidden" || frames.size === 0) return;
      const due = [...frames.values()];
      frames.clear();
      const now = performance.now();
      running = now;
      due.forEach((fn) => fn(now));
      running = null;
    }, DISPLAY_MS);
  }, phaseMs);
  const win = {
    __NATIVE_COMPOSITING__: compositing ?? undefined,
    document: doc,
    performance: { now: () => performance.now() },
    setTimeout: (fn: () => void, ms: number) => setTimeout(fn, ms),
    clearTimeout: (id: number) => clearTimeout(id),
    setInterval: (fn: () => void, ms: number) => setInterval(fn, ms),
    clearInterval: (id: number) => clearInterval(id),
    requestAnimationFrame: (fn: (now: number) => void) => {
      asked++;
      frames.set(next, fn);
      return next++;
    },
    cancelAnimationFrame: (id: number) => frames.delete(id),
    matchMedia: (query: string) => ({ matches: query === "(prefers-reduced-motion: reduce)" && reduced }),
  } as unknown as Window;
  return {
    win,
    inFrame: () => running,
    asked: () => asked,
    pending: () => frames.size,
    hide: (hidden) => {
      doc.visibilityState = hidden ? "hidden" : "visible";
    },
    reduce: (on) => {
      reduced = on;
    },
    stop: () => {
      clearTimeout(start);
      if (clock) clearInterval(clock);
    },
  };
}
