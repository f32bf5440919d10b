// The shell bridge: the only route from page code to the desktop shell.
export { isDesktopShell, errorText, type LogicalSize } from "./native-shim";
export * from "./commands";
export * from "./events";
export * from "./current-window";
export type { AutostartResult, DesktopResult, WindowVisibility } from "./desktop-results";
