// The driver light's ping: a 1.5 s pulse each time the driver's event key
// changes while it is active or detecting.
import { useEffect, useRef, useState } from "preact/hooks";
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

  useEffect(() => {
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
    const timer = setTimeout(() => setPulsing(false), DRIVER_PING_MS);
    return () => clearTimeout(timer);
  }, [visible, driver.eventKey, driver.pingEligible]);

  return { visible, pulsing: visible && pulsing };
}
