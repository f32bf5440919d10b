// Where the detail dock sits: hidden without a selection, a 72 px rail when
// collapsed, else expanded beside the map, or floating over it when the
// window is narrow. Beside the map, the dock takes its room from the map's
// box, so the map needs no reserve of its own.
export type DockState = "hidden" | "rail" | "expanded" | "floating";

export interface DockLayout {
  state: DockState;
  width: number;
}

export const RAIL_WIDTH = 72;
export const FLOAT_BELOW = 720;

// The expanded dock's width (also the grid view's dock).
export const expandedDockWidth = (width: number): number => Math.min(420, Math.max(320, Math.round(width * 0.32)));

export function dockLayout({ width, selected, collapsed }: { width: number; selected: boolean; collapsed: boolean }): DockLayout {
  if (!selected) return { state: "hidden", width: 0 };
  if (collapsed) return { state: "rail", width: RAIL_WIDTH };
  const expanded = expandedDockWidth(width);
  if (width < FLOAT_BELOW) return { state: "floating", width: Math.min(expanded, Math.max(280, width - 24)) };
  return { state: "expanded", width: expanded };
}
