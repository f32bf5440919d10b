// The driver light's ping: a 1.5 s pulse each time the driver's event key
// changes while it is active or detecting. The ping starts before the page
// paints the change that caused it (a layout effect), so both are one
// repaint; it ends at a paced frame where the views paint on the CPU.
import { useLayoutEffect, useRef, useState } from "preact/hooks";
import { setPacedTimeout } from "../../runtime/motion/index";
import type { SignalDriver } from "./signal-state";

export const DRIVER_PING_MS = 1500;

export interface DriverPing {
  visible: boolean;
  pulsing: boolean;
}

export function useDriverPing(driver: Pick<SignalDriver, "visible" | "eventKey" | "pingEligible">, enabled = true): DriverPing {
  const [pulsing, setPulsing] = useState(false);
  const lastKey = useRef("");
  const visible = enabled && driver.visible;

  useLayoutEffect(() => {
    if (!visible) {
      lastKey.current = "";
      setPulsing(false);
      return undefined;
    }
    const key = driver.eventKey;
    if (key === "" || key === lastKey.current) return undefined;
    lastKey.current = key;
    if (!driver.pingEligible) return undefined;
    setPulsing(true);
    return setPacedTimeout(() => setPulsing(false), DRIVER_PING_MS);
  }, [visible, driver.eventKey, driver.pingEligible]);

  return { visible, pulsing: visible && pulsing };
}
