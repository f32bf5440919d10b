// The detached page's view of the main window: takes the freshest context
// snapshot any path delivers (shell event and pull, broadcast channel, local
// storage) and follows the main window's app mode while it is current.
import { useEffect, useRef, useState } from "preact/hooks";
import {
  documentHidden,
  dropRepeats,
  loadAssistantContextSnapshot,
  normalizeAppMode,
  onAssistantContextSnapshot,
  releaseListener,
  startVisiblePolling,
  writeAppMode,
} from "../../runtime/index";
import {
  ACTIVE_NAV_KEY,
  CONTEXT_CHANNEL,
  SNAPSHOT_KEY,
  isOlder,
  localReading,
  readKey,
  readSnapshot,
  sameReading,
  writeKey,
  type PageContextReading,
} from "../../modules/assistant-project-scope/index";

const PULL_EVERY_MS = 2000;
// Showing the window fires focus and visibilitychange: one refresh.
const SHOW_SETTLE_MS = 250;
const hidden = () => documentHidden(document);

const readLocal = () => localReading(readKey(SNAPSHOT_KEY), readKey(ACTIVE_NAV_KEY), Date.now());

export function useContextIntake(): PageContextReading {
  const [reading, setReading] = useState<PageContextReading>(readLocal);
  const held = useRef(reading);
  // A reading that says nothing new keeps the held one (no re-render).
  const hold = (r: PageContextReading) => {
    if (sameReading(r, held.current)) return;
    held.current = r;
    setReading(r);
  };

  useEffect(() => {
    // While the window is hidden every delivery is dropped: showing it pulls
    // the shell's last snapshot and the local reading again.
    const accept = (snapshot: unknown): boolean => {
      if (hidden()) return false;
      const r = readSnapshot(snapshot, Date.now());
      if (!r || isOlder(r, held.current)) return false;
      writeKey(SNAPSHOT_KEY, JSON.stringify(snapshot));
      if (r.status === "current" && r.appMode !== "") writeAppMode(normalizeAppMode(r.appMode));
      hold(r);
      return true;
    };
    const fromLocal = () => {
      if (hidden()) return;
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
    const shell = onAssistantContextSnapshot((snapshot) => accept(snapshot));
    const onStorage = (e: StorageEvent) => {
      if (e.key === SNAPSHOT_KEY || e.key === ACTIVE_NAV_KEY) fromLocal();
    };
    // Asks the main window to publish only while no current snapshot is held.
    const settled = dropRepeats(() => {
      pull();
      fromLocal();
      if (!(held.current.status === "current" && !held.current.stale)) request();
    }, SHOW_SETTLE_MS);
    const refresh = () => {
      if (!hidden()) settled();
    };
    // Prewarmed hidden, the page reads nothing until it is shown (showing it
    // refreshes at once).
    const stopPolling = startVisiblePolling({ fetchData: refresh, pollMs: PULL_EVERY_MS });
    window.addEventListener("focus", refresh);
    window.addEventListener("storage", onStorage);
    return () => {
      stopPolling();
      window.removeEventListener("focus", refresh);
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
