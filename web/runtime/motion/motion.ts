// Decorative motion runs only while its page is visible and the user has not
// asked for reduced motion. The page's root element says which it is
// (data-vexa-motion "on", "hidden" or "reduced"); one shared style sheet
// pauses every CSS animation of a hidden page and plays those of a
// reduced-motion page straight to their end, so no page needs rules of its
// own for that. Motion driven from script asks motionState() or the
// useMotionState() hook and runs its timers and frames only while "on".
//
// Where the views paint on the CPU without compositing (the shell's choice
// on a software-only GL stack), every frame of a motion repaints what lies
// over it, which for the full-window background is the whole window. The
// root then also carries data-vexa-paint="cpu" and script-driven motion asks
// cpuPainted() to pace itself.
import { PAGE_GLOBALS } from "../page-globals";

export type MotionState = "on" | "hidden" | "reduced";

export const MOTION_ATTRIBUTE = "data-vexa-motion";
export const PAINT_ATTRIBUTE = "data-vexa-paint";
// The root's selector on that path, for style sheets that stop a decorative
// CSS animation there: each of its steps would be a repaint of its own
// between the field's frames.
export const CPU_PAINTED_ROOT = `:root[${PAINT_ATTRIBUTE}="cpu"]`;
const STYLE_ID = "vexa-motion-rules";
const REDUCED_QUERY = "(prefers-reduced-motion: reduce)";

export const MOTION_RULES = [
  `:root[${MOTION_ATTRIBUTE}="hidden"] *,:root[${MOTION_ATTRIBUTE}="hidden"] *::before,:root[${MOTION_ATTRIBUTE}="hidden"] *::after{animation-play-state:paused!important}`,
  `:root[${MOTION_ATTRIBUTE}="reduced"] *,:root[${MOTION_ATTRIBUTE}="reduced"] *::before,:root[${MOTION_ATTRIBUTE}="reduced"] *::after{animation-duration:1ms!important;animation-iteration-count:1!important;animation-delay:0s!important;transition-duration:1ms!important}`,
].join("\n");

function reducedQuery(win: Window): MediaQueryList | null {
  return typeof win.matchMedia === "function" ? win.matchMedia(REDUCED_QUERY) : null;
}

// True when the framework says its views paint without compositing.
export function cpuPainted(win: Window = window): boolean {
  return (win as unknown as Record<string, unknown>)[PAGE_GLOBALS.nativeCompositing] === "off";
}

export function motionState(doc: Document = document, win: Window = window): MotionState {
  if (reducedQuery(win)?.matches) return "reduced";
  return doc.visibilityState === "hidden" ? "hidden" : "on";
}

// The framework's event for a window other windows fully cover: the engine
// keeps such a page "visible", with its frames running.
const OBSCURED_EVENT = "platform://window-obscured";

interface ObscuredSource {
  listen?(event: string, handler: (payload: unknown) => void): Promise<() => void>;
}

// Calls `changed` with the state at once and on every change of the page's
// visibility (a window covered by others counts as hidden) or the
// reduced-motion preference; returns the release.
export function watchMotion(changed: (state: MotionState) => void, doc: Document = document, win: Window = window): () => void {
  let last: MotionState | null = null;
  let obscured = false;
  let released = false;
  const update = () => {
    const seen = motionState(doc, win);
    const next = seen === "on" && obscured ? "hidden" : seen;
    if (next === last) return;
    last = next;
    changed(next);
  };
  const query = reducedQuery(win);
  doc.addEventListener("visibilitychange", update);
  query?.addEventListener?.("change", update);
  let unlisten: (() => void) | null = null;
  const bridge = (win as unknown as { __NATIVE_BRIDGE__?: ObscuredSource }).__NATIVE_BRIDGE__;
  bridge
    ?.listen?.(OBSCURED_EVENT, (payload) => {
      obscured = (payload as { obscured?: unknown } | null)?.obscured === true;
      update();
    })
    .then(
      (stop) => {
        if (released) stop();
        else unlisten = stop;
      },
      () => {},
    );
  update();
  return () => {
    released = true;
    unlisten?.();
    doc.removeEventListener("visibilitychange", update);
    query?.removeEventListener?.("change", update);
  };
}

// Once per page, before it renders: the shared rules and the root's state.
export function followMotion(doc: Document = document, win: Window = window): () => void {
  if (!doc.getElementById(STYLE_ID)) {
    const style = doc.createElement("style");
    style.id = STYLE_ID;
    style.textContent = MOTION_RULES;
    (doc.head ?? doc.documentElement).appendChild(style);
  }
  if (cpuPainted(win)) doc.documentElement.setAttribute(PAINT_ATTRIBUTE, "cpu");
  return watchMotion((state) => doc.documentElement.setAttribute(MOTION_ATTRIBUTE, state), doc, win);
}
