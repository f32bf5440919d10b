// The values the shell injects into every page before its scripts run, and
// the flags the pages set for the shell. One place names them so a typo
// cannot silently read an absent global.
import type { JsonObject } from "./json";

export const PAGE_GLOBALS = {
  apiBase: "__VEXA_API_BASE",
  localToken: "__VEXA_LOCAL_TOKEN",
  fetchBridgeInstalled: "__VEXA_MODE_FETCH_BRIDGE__",
  surfaceBooted: "__VEXA_SURFACE_BOOTED__",
  cockpitWindow: "__VEXA_COCKPIT_WINDOW__",
  haloWindow: "__VEXA_HALO_WINDOW__",
  ghostWindow: "__VEXA_GHOST_WINDOW__",
  assistantWindow: "__VEXA_ASSISTANT_WINDOW__",
  frontendIdentity: "__VEXA_FRONTEND_IDENTITY",
  // Set by the webview framework itself: "off" when the views paint on the
  // CPU without compositing.
  nativeCompositing: "__NATIVE_COMPOSITING__",
} as const;

export type PageGlobalName = (typeof PAGE_GLOBALS)[keyof typeof PAGE_GLOBALS];

type GlobalBag = JsonObject;

function pageGlobalObject(): GlobalBag | null {
  return typeof window === "undefined" ? null : (window as unknown as GlobalBag);
}

export function readPageGlobal(name: PageGlobalName): unknown {
  return pageGlobalObject()?.[name];
}

export function setPageGlobal(name: PageGlobalName, value: unknown): void {
  const bag = pageGlobalObject();
  if (bag) bag[name] = value;
}

// The shell's reload watchdog reloads a detached page whose scripts never got
// this far, so each detached entry module calls this just before mounting.
export function markSurfaceBooted(): void {
  setPageGlobal(PAGE_GLOBALS.surfaceBooted, true);
}

// Cockpit-family windows keep their display preferences and project scope in
// the shell's files instead of local storage alone.
export function isCockpitWindow(): boolean {
  return readPageGlobal(PAGE_GLOBALS.cockpitWindow) === true;
}
