// The frame's own state: mounted (the entrance transition waits for it), the
// cockpit strip and HUD toggles, both remembered, and the one-time cache and
// strip migrations run at mount.
import { useEffect, useState } from "preact/hooks";
import { setPacedInterval } from "../../runtime/index";
import { STORAGE_KEYS, readStored, sanitizeProviderCaches, writeStored } from "../core/nav";

export function useFrameToggles(): [
  mounted: boolean,
  stripVisible: boolean,
  setStripVisible: (visible: boolean) => void,
  hudVisible: boolean,
  setHudVisible: (visible: boolean) => void,
] {
  const [mounted, setMounted] = useState(false);
  const [stripVisible, setStripVisible] = useState(() => {
    const stored = readStored(STORAGE_KEYS.stripVisible);
    return stored === null || stored === "true";
  });
  const [hudVisible, setHudVisible] = useState(() => readStored(STORAGE_KEYS.stripMigrated) === "true" && readStored(STORAGE_KEYS.hudVisible) === "true");

  useEffect(() => {
    setMounted(true);
    if (sanitizeProviderCaches()) console.log("Vexa-Monitor: One-time cache sanitizer executed.");
    if (readStored(STORAGE_KEYS.stripMigrated) !== "true") {
      writeStored(STORAGE_KEYS.stripMigrated, "true");
      writeStored(STORAGE_KEYS.hudVisible, "false");
      setHudVisible(false);
    }
  }, []);
  useEffect(() => writeStored(STORAGE_KEYS.stripVisible, String(stripVisible)), [stripVisible]);
  useEffect(() => writeStored(STORAGE_KEYS.hudVisible, String(hudVisible)), [hudVisible]);

  return [mounted, stripVisible, setStripVisible, hudVisible, setHudVisible];
}

// Clocks and countdowns redraw every 3 s while the window shows; showing it
// redraws at once. Hidden, the data loops' answers redraw what alerts need.
// Answers the ticks so far, for the redraw clock the memoised parts that
// show the time read.
export function useRedrawTick(pageVisible: boolean): number {
  const [tick, setTick] = useState(0);
  useEffect(() => {
    if (!pageVisible) return undefined;
    return setPacedInterval(() => setTick((n) => n + 1), 3000);
  }, [pageVisible]);
  return tick;
}
