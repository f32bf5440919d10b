// Whether the Ghost may move: off with GHOST ANIMATIONS off or when the
// desktop asks for reduced motion (followed live); and nothing animates
// while the window is hidden.
import { useEffect, useState } from "preact/hooks";

export type MotionSource = "setting" | "os_reduce_motion" | "on";

export interface GhostMotion {
  motion: boolean;
  source: MotionSource;
  animate: boolean;
}

const QUERY = "(prefers-reduced-motion: reduce)";

function reducedMotion(): boolean {
  return typeof window !== "undefined" && typeof window.matchMedia === "function" && window.matchMedia(QUERY).matches;
}

export function useGhostMotion(ornamentalMotion: boolean, visible: boolean): GhostMotion {
  const [reduced, setReduced] = useState(reducedMotion);
  useEffect(() => {
    if (typeof window.matchMedia !== "function") return undefined;
    const list = window.matchMedia(QUERY);
    const update = () => setReduced(list.matches);
    list.addEventListener("change", update);
    return () => list.removeEventListener("change", update);
  }, []);
  const source: MotionSource = !ornamentalMotion ? "setting" : reduced ? "os_reduce_motion" : "on";
  const motion = source === "on";
  return { motion, source, animate: motion && visible };
}
