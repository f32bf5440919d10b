// Where the detail dock sits: hidden without a selection, a 72 px rail when
// collapsed, else expanded beside the map, or floating over it when the
// window is narrow.
export type DockState = "hidden" | "rail" | "expanded" | "floating";

export interface DockLayout {
  state: DockState;
  width: number;
  // What the map gives up on its right for the dock.
  reserve: number;
}

export const RAIL_WIDTH = 72;
export const DOCK_GAP = 16;
export const FLOAT_BELOW = 720;

export function dockLayout({ width, selected, collapsed }: { width: number; selected: boolean; collapsed: boolean }): DockLayout {
  if (!selected) return { state: "hidden", width: 0, reserve: 0 };
  if (collapsed) return { state: "rail", width: RAIL_WIDTH, reserve: RAIL_WIDTH + DOCK_GAP };
  const expanded = Math.min(420, Math.max(320, Math.round(width * 0.32)));
  if (width < FLOAT_BELOW) return { state: "floating", width: Math.min(expanded, Math.max(280, width - 24)), reserve: 0 };
  return { state: "expanded", width: expanded, reserve: expanded + DOCK_GAP };
}
