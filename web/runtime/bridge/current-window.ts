// Operations on the page's own window, through the shim's window handle.
// Outside the shell each answers null (or a remover that does nothing).
import { VISIBILITY_FROM_WINDOW, VISIBILITY_NOT_DESKTOP, VISIBILITY_QUERY_FAILED, type WindowVisibility } from "./desktop-results";
import { errorText, nativeBridge, type LogicalSize } from "./native-shim";
import type { Remover } from "./events";

const noop: Remover = () => {};

export async function startWindowDrag(): Promise<null> {
  await nativeBridge()?.window.startDragging();
  return null;
}

export async function startWindowResizeDrag(direction: string): Promise<null> {
  await nativeBridge()?.window.startResizeDragging(direction);
  return null;
}

export async function minimizeCurrentWindow(): Promise<null> {
  await nativeBridge()?.window.minimize();
  return null;
}

export async function setWindowLogicalSize(width: number, height: number): Promise<null> {
  await nativeBridge()?.window.setSize({ width, height });
  return null;
}

function toLogical(physical: LogicalSize, scale: number): LogicalSize {
  const factor = Number.isFinite(scale) && scale > 0 ? scale : 1;
  return { width: physical.width / factor, height: physical.height / factor };
}

export async function readWindowLogicalSize(): Promise<LogicalSize | null> {
  const shim = nativeBridge();
  if (!shim) return null;
  const [size, scale] = await Promise.all([shim.window.innerSize(), shim.window.scaleFactor()]);
  return toLogical(size, scale);
}

function physicalSizeOf(payload: unknown): LogicalSize | null {
  const size = payload as Partial<LogicalSize> | null;
  return size && typeof size.width === "number" && typeof size.height === "number" ? { width: size.width, height: size.height } : null;
}

export async function onWindowLogicalResize(callback: (size: LogicalSize) => void): Promise<Remover> {
  const shim = nativeBridge();
  if (!shim) return noop;
  const win = shim.window;
  return win.onResized(async (payload) => {
    try {
      const physical = physicalSizeOf(payload) ?? (await win.innerSize());
      callback(toLogical(physical, await win.scaleFactor()));
    } catch (error) {
      console.warn("Window scale factor could not be read:", error);
    }
  });
}

function droppedPaths(payload: unknown): string[] {
  const paths = (payload as { paths?: unknown } | null)?.paths;
  return Array.isArray(paths) ? paths.filter((p): p is string => typeof p === "string" && p.length > 0) : [];
}

// Calls back with the local paths of files or folders dropped on this window
// (never with an empty list). Null outside the shell, where drops carry no
// paths; else the remover once subscribed.
export async function onWindowFileDrop(callback: (paths: string[]) => void): Promise<Remover | null> {
  const shim = nativeBridge();
  if (!shim) return null;
  return shim.window.onDragDrop((payload) => {
    const paths = droppedPaths(payload);
    if (paths.length > 0) callback(paths);
  });
}

export async function readCurrentWindowVisibility(): Promise<WindowVisibility> {
  const shim = nativeBridge();
  if (!shim) return { ...VISIBILITY_NOT_DESKTOP };
  try {
    return { available: true, visible: Boolean(await shim.window.isVisible()), source: VISIBILITY_FROM_WINDOW };
  } catch (error) {
    return { available: false, visible: null, source: VISIBILITY_QUERY_FAILED, detail: errorText(error) };
  }
}

// Whether a detached surface's window is visible; an absent window, a shim
// without window lookup, or any failure counts as not visible.
export async function isSurfaceWindowVisible(label: string): Promise<boolean> {
  const shim = nativeBridge();
  if (!shim || typeof shim.getWindow !== "function") return false;
  try {
    const other = await shim.getWindow(label);
    return other ? Boolean(await other.isVisible()) : false;
  } catch {
    return false;
  }
}

const INTERACTIVE_TAGS = new Set(["BUTTON", "INPUT", "TEXTAREA", "SELECT", "A"]);

// Walks from the pressed element up to (not including) the body: the nearest
// declaration decides, and any interactive control on the way vetoes a drag.
export function isDragTarget(target: EventTarget | null, body: Element | null): boolean {
  let node = target instanceof Element ? target : null;
  while (node && node !== body) {
    if (node.getAttribute("data-no-drag") === "true") return false;
    const region =
      (node as HTMLElement).style?.getPropertyValue?.("-webkit-app-region") ||
      ((node as HTMLElement).style as unknown as { WebkitAppRegion?: string } | undefined)?.WebkitAppRegion;
    if (region === "no-drag") return false;
    if (region === "drag") return true;
    if (INTERACTIVE_TAGS.has(node.tagName)) return false;
    node = node.parentElement;
  }
  return false;
}

export function installDragRegion(): Remover {
  if (!nativeBridge() || typeof document === "undefined") return noop;
  const onMouseDown = (event: MouseEvent) => {
    if (event.button !== 0 || !isDragTarget(event.target, document.body)) return;
    startWindowDrag().catch((error) => console.warn("Window drag could not start:", error));
  };
  document.addEventListener("mousedown", onMouseDown);
  return () => document.removeEventListener("mousedown", onMouseDown);
}
