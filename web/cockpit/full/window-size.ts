// The detached Full cockpit's window size per visual form, and when a new
// size is worth asking the shell for.
export interface WindowSize {
  width: number;
  height: number;
  placement?: "topCenter";
}

const FORM_SIZES: Record<string, { width: number; height: number }> = {
  default: { width: 690, height: 340 },
  aperture: { width: 640, height: 350 },
  vector: { width: 800, height: 370 },
  horizon: { width: 920, height: 300 },
  prism: { width: 750, height: 320 },
};

export const TRACKER_STRIP_HEIGHT = 26;
export const RESIZE_DEBOUNCE_MS = 150;

export function fullWindowSize(form: string, options: { agentTracker: boolean; railOnly: boolean }): WindowSize {
  if (form === "prism" && options.railOnly) return { width: 980, height: 60, placement: "topCenter" };
  const base = FORM_SIZES[form] ?? FORM_SIZES.default;
  return { width: base.width, height: base.height + (options.agentTracker ? TRACKER_STRIP_HEIGHT : 0) };
}

// Changes under 2 logical pixels in both dimensions are not worth a resize.
export function sizeChanged(last: WindowSize | null, next: WindowSize): boolean {
  if (!last) return true;
  return Math.abs(last.width - next.width) >= 2 || Math.abs(last.height - next.height) >= 2 || last.placement !== next.placement;
}
