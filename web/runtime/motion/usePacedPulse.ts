// A decorative pulse (a dot that swells and settles) while `active`. Where
// the views composite, a CSS animation plays it at display rate. Where they
// paint on the CPU, every display frame of that animation would be a repaint
// of its own, so there the element's style sheet stops the animation and the
// pulse moves in steps on the paced grid instead: the element is raised in
// every other paced frame, starting with the render that turned the pulse
// on. Answers whether it is raised now: always false where the views
// composite, and while motion is hidden or reduced.
import { useEffect, useRef, useState } from "preact/hooks";
import { CPU_PAINT_FRAME_MS, showFrameMs } from "./paced-frames";
import { setPacedInterval } from "./paced-timers";
import { useMotionState } from "./useMotionState";

export function usePacedPulse(active: boolean): boolean {
  const motion = useMotionState();
  const stepping = active && motion === "on" && showFrameMs() > 0;
  const [, redraw] = useState(0);
  const steps = useRef(0);
  const was = useRef(false);
  if (stepping !== was.current) {
    was.current = stepping;
    steps.current = 0;
  }
  useEffect(() => {
    if (!stepping) return undefined;
    // Half a pace: the next paced frame, then one step in each.
    return setPacedInterval(() => {
      steps.current++;
      redraw((n) => n + 1);
    }, CPU_PAINT_FRAME_MS / 2);
  }, [stepping]);
  return stepping && steps.current % 2 === 0;
}
