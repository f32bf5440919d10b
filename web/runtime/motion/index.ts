export {
  CPU_PAINTED_ROOT,
  cpuPainted,
  followMotion,
  motionState,
  watchMotion,
  MOTION_ATTRIBUTE,
  MOTION_RULES,
  PAINT_ATTRIBUTE,
  type MotionState,
} from "./motion";
export { useMotionState, usePageVisible } from "./useMotionState";
