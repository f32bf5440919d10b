// The detached page's view of the main window: takes the freshest context
// snapshot any path delivers (shell event and pull, broadcast channel, local
// storage) and follows the main window's app mode while it is current.
import { useEffect, useRef, useState } from "preact/hooks";
import { loadAssistantContextSnapshot, normalizeAppMode, onAssistantContextSnapshot, releaseListener, writeAppMode } from "../../runtime/index";
import {
  ACTIVE_NAV_KEY,
  CONTEXT_CHANNEL,
  SNAPSHOT_KEY,
  isOlder,
  localReading,
  readKey,
  readSnapshot,
  writeKey,
  type PageContextReading,
} from "../project-scope/index";

const PULL_EVERY_MS = 2000;

const readLocal = () => localReading(readKey(SNAPSHOT_KEY), readKey(ACTIVE_NAV_KEY), Date.now());

export function useContextIntake(): PageContextReading {
  const [reading, setReading] = useState<PageContextReading>(readLocal);
  const held = useRef(reading);
  const hold = (r: PageContextReading) => {
    held.current = r;
    setReading(r);
  };

  useEffect(() => {
    const accept = (snapshot: unknown): boolean => {
      const r = readSnapshot(snapshot, Date.now());
      if (!r || isOlder(r, held.current)) return false;
      writeKey(SNAPSHOT_KEY, JSON.stringify(snapshot));
      if (r.status === "current" && r.appMode !== "") writeAppMode(normalizeAppMode(r.appMode));
      hold(r);
      return true;
    };
    const fromLocal = () => {
      const r = readLocal();
      if (!isOlder(r, held.current)) hold(r);
    };
    const pull = () => {
      loadAssistantContextSnapshot()
        .then((snapshot) => {
          if (snapshot) accept(snapshot);
        })
        .catch(() => undefined);
    };
    let channel: BroadcastChannel | null = null;
    try {
      if (typeof BroadcastChannel !== "undefined") {
        channel = new BroadcastChannel(CONTEXT_CHANNEL);
        channel.onmessage = (e: MessageEvent) => {
          const data = e.data as { type?: unknown; snapshot?: unknown } | null;
          if (data && data.type === "snapshot") accept(data.snapshot);
        };
      }
    } catch {
      channel = null;
    }
    const request = () => {
      try {
        channel?.postMessage({ type: "request-snapshot", source: "detached_assistant", requested_at: Date.now() });
      } catch {
        // The other paths still deliver.
      }
    };
    const wake = () => {
      pull();
      request();
    };
    const shell = onAssistantContextSnapshot((snapshot) => accept(snapshot));
    const onStorage = (e: StorageEvent) => {
      if (e.key === SNAPSHOT_KEY || e.key === ACTIVE_NAV_KEY) fromLocal();
    };
    wake();
    // Prewarmed hidden, the page reads nothing until it is shown (showing it
    // wakes it at once).
    const timer = window.setInterval(() => {
      if (document.visibilityState === "hidden") return;
      pull();
      fromLocal();
      if (!(held.current.status === "current" && !held.current.stale)) request();
    }, PULL_EVERY_MS);
    window.addEventListener("focus", wake);
    document.addEventListener("visibilitychange", wake);
    window.addEventListener("storage", onStorage);
    return () => {
      clearInterval(timer);
      window.removeEventListener("focus", wake);
      document.removeEventListener("visibilitychange", wake);
      window.removeEventListener("storage", onStorage);
      channel?.close();
      void releaseListener(shell);
    };
  }, []);

  // A held reading that is (again) current sets the page's mode.
  useEffect(() => {
    if (reading.status === "current" && reading.appMode !== "") writeAppMode(normalizeAppMode(reading.appMode));
  }, [reading.status, reading.appMode]);

  return reading;
}
