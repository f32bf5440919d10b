// The Ghost window itself: its size follows compactness and the agent
// tracker module, and a press and move drags it while a press and release
// stays a click.
import { useEffect, useRef } from "preact/hooks";
import { setWindowLogicalSize, startWindowDrag } from "../../runtime/index";
import { ghostWindowSize } from "../../modules/ghost-surface-state/index";

const DRAG_THRESHOLD_PX = 3;

interface Press {
  x: number;
  y: number;
  dragging: boolean;
}

// A press on these keeps to itself: no window drag.
function pressKeepsToItself(target: EventTarget | null): boolean {
  for (let node = target instanceof Element ? target : null; node; node = node.parentElement) {
    if (node.getAttribute("data-no-drag") === "true") return true;
  }
  return false;
}

export function useGhostWindowSize(loaded: boolean, compact: boolean, trackerShown: boolean, trackerRows: number) {
  useEffect(() => {
    if (!loaded) return;
    const size = ghostWindowSize({ compact, trackerShown, trackerRows: trackerShown ? trackerRows : 0 });
    setWindowLogicalSize(size.width, size.height).catch((error) => console.warn("Ghost window resize failed:", error));
  }, [loaded, compact, trackerShown, trackerRows]);
}

// The press (whose dragging flag tells a click from a drag) and the mouse
// handlers; no drag starts while the menu is open.
export function useWindowDrag(
  menuOpen: boolean,
): [press: { current: Press | null }, onMouseDown: (event: MouseEvent) => void, onMouseMove: (event: MouseEvent) => void] {
  const press = useRef<Press | null>(null);
  const onMouseDown = (event: MouseEvent) => {
    if (event.button !== 0 || menuOpen || pressKeepsToItself(event.target)) return;
    press.current = { x: event.screenX, y: event.screenY, dragging: false };
  };
  const onMouseMove = (event: MouseEvent) => {
    const p = press.current;
    if (!p || p.dragging || (event.buttons & 1) === 0) return;
    if (Math.abs(event.screenX - p.x) + Math.abs(event.screenY - p.y) < DRAG_THRESHOLD_PX) return;
    p.dragging = true;
    startWindowDrag().catch((error) => console.warn("Ghost drag could not start:", error));
  };
  return [press, onMouseDown, onMouseMove];
}
