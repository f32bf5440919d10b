// The shared runtime module every page loads first: importing it settles the
// API base and installs the fetch bridge before any view renders. It re-exports
// the runtime's public surface so pages import from one place.
import { render, type ComponentChild } from "preact";
import { followMotion } from "./motion/index";
import { installPalette } from "./palette/palette";
import { FONT_TOKEN_RULES } from "./fonts/emoji-face";
import { keepEqualTextUntouched } from "./render/steady-text";

export * from "./page-runtime";
export * from "./page-globals";
export * from "./poll-order";
export * from "./json";
export * from "./api/index";
export { BUILD_IDENTITY, type BuildIdentity } from "./build-identity/build-identity";
export {
  BUILD_HEADER,
  DEFAULT_API_BASE,
  MODE_HEADER,
  STREAM_TOKEN_KEY,
  TOKEN_HEADER,
} from "./request-stamp";
export * from "./app-mode/app-mode";
export { writeAppMode } from "./app-mode/mode-store";
export { followAppMode } from "./app-mode/follow-app-mode";
export { useAppMode, type AppModeState } from "./app-mode/useAppMode";
export * from "./bridge/index";
export * from "./catalog/index";
export * from "./motion/index";
export * from "./fonts/index";
export { copyText, copyTextWhenReady, readClipboardText } from "./clipboard/clipboard";
export { downloadText } from "./download/download";
export { startVisiblePolling } from "./visible-polling";
export { useRevealOnArrival } from "./reveal-on-arrival";
export { documentHidden, dropRepeats, startReloadTriggers } from "./reload-triggers";
export { SurfaceErrorBoundary, errorScreenText } from "./surface-error/surface-error-boundary";
export { RedrawClock, useRedrawClock } from "./render/redraw-clock";

export function mountPage(rootId: string, node: ComponentChild): void {
  installPalette(document, FONT_TOKEN_RULES);
  followMotion();
  keepEqualTextUntouched();
  const root = document.getElementById(rootId);
  if (root) render(node, root);
}
