// Counts the renders of each function component by name while installed (a
// memoised part by its inner function's name), for tests that a redraw of a
// parent leaves unchanged parts alone.
import { options, type VNode } from "preact";

export interface RenderCounts {
  of(name: string): number;
  reset(): void;
  stop(): void;
}

export function countRenders(): RenderCounts {
  const counts = new Map<string, number>();
  const previous = options.diffed;
  options.diffed = (vnode: VNode) => {
    if (typeof vnode.type === "function") {
      const name = vnode.type.name;
      counts.set(name, (counts.get(name) ?? 0) + 1);
    }
    previous?.(vnode);
  };
  return {
    of: (name) => counts.get(name) ?? 0,
    reset: () => counts.clear(),
    stop: () => {
      options.diffed = previous;
    },
  };
}
