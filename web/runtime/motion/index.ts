export { followMotion, motionState, watchMotion, MOTION_ATTRIBUTE, MOTION_RULES, type MotionState } from "./motion";
export { useMotionState, usePageVisible } from "./useMotionState";
