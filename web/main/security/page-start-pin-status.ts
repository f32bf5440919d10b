// The gate's first question, asked once as the main page's script starts (the
// main entry imports this module before its other own modules).
import { askFirstPinStatus } from "./first-pin-status";

export const firstPinStatus = askFirstPinStatus(Date.now());
