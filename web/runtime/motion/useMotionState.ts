// The motion state and the page's visibility as hooks, for motion and clocks
// driven from script: their timers and frames run only while the page shows.
import { useEffect, useState } from "preact/hooks";
import { motionState, watchMotion, type MotionState } from "./motion";

export function useMotionState(): MotionState {
  const [state, setState] = useState<MotionState>(() => motionState());
  useEffect(() => watchMotion(setState), []);
  return state;
}

export function usePageVisible(): boolean {
  const [visible, setVisible] = useState(() => document.visibilityState !== "hidden");
  useEffect(() => {
    const update = () => setVisible(document.visibilityState !== "hidden");
    document.addEventListener("visibilitychange", update);
    update();
    return () => document.removeEventListener("visibilitychange", update);
  }, []);
  return visible;
}
