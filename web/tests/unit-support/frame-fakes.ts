// Fakes for motion tests under happy-dom: animation frames the test runs by
// hand, and the framework's bridge telling the page that other windows fully
// cover its window (which the engine does not count as hidden).
import { act } from "preact/test-utils";
import { vi } from "vitest";

export interface FrameFakes {
  // The frames asked for and not yet run or cancelled.
  pending(): number;
  // Runs the frames asked for so far; a loop asks for its next one itself.
  run(): void;
  // Delivers the framework's covered-window event.
  cover(obscured: boolean): void;
  remove(): void;
}

export function installFrameFakes(): FrameFakes {
  const frames = new Map<number, FrameRequestCallback>();
  let next = 0;
  let deliver: ((payload: unknown) => void) | null = null;
  vi.stubGlobal("requestAnimationFrame", (f: FrameRequestCallback) => {
    frames.set(++next, f);
    return next;
  });
  vi.stubGlobal("cancelAnimationFrame", (id: number) => frames.delete(id));
  Object.assign(window, {
    __NATIVE_BRIDGE__: {
      listen: async (event: string, handler: (payload: unknown) => void) => {
        if (event === "platform://window-obscured") deliver = handler;
        return () => {};
      },
    },
  });
  return {
    pending: () => frames.size,
    run: () => {
      const due = [...frames.values()];
      frames.clear();
      for (const f of due) f(performance.now());
    },
    cover: (obscured) => {
      if (!deliver) throw new Error("nothing listens for the covered-window event");
      deliver({ obscured });
    },
    remove: () => {
      delete (window as unknown as Record<string, unknown>).__NATIVE_BRIDGE__;
    },
  };
}

// The frames a mounted loop has asked for and not yet been given: after a
// frame while seen, after one while covered, and once uncovered again.
export async function framesThroughCover(frames: FrameFakes, mount: () => void): Promise<[seen: number, covered: number, uncovered: number]> {
  await act(async () => mount());
  await act(async () => frames.run());
  const seen = frames.pending();
  await act(async () => frames.cover(true));
  await act(async () => frames.run());
  const covered = frames.pending();
  await act(async () => frames.cover(false));
  return [seen, covered, frames.pending()];
}
