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
export { usePacedPulse } from "./usePacedPulse";
export { CPU_PAINT_FRAME_MS, runPacedFrames, showFrameMs } from "./paced-frames";
export { pacedIntervals, setPacedInterval, setPacedTimeout, type StopTimer } from "./paced-timers";
