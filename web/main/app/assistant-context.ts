// The main window's page context for the detached assistant: which view is
// shown and in which mode, published to local storage, a same-origin
// broadcast channel and the shell at once, so the detached page can take the
// freshest record any path delivers. Also keeps the shared assistant project
// scope valid for the current mode.
import { useEffect, useRef } from "preact/hooks";
import { setAssistantContextSnapshot, startVisiblePolling } from "../../runtime/index";
import {
  ACTIVE_NAV_KEY,
  CONTEXT_CHANNEL,
  SCOPE_KEY,
  SNAPSHOT_KEY,
  buildSnapshot,
  readKey,
  resolveProjectScope,
  writeKey,
} from "../../modules/assistant-project-scope/index";
import { objectOrNull } from "../../runtime/json";

const PUBLISH_EVERY_MS = 2000;

function visibility(): string | null {
  return typeof document === "undefined" ? null : document.visibilityState;
}

function focused(): boolean | null {
  try {
    return typeof document === "undefined" || typeof document.hasFocus !== "function" ? null : document.hasFocus();
  } catch {
    return null;
  }
}

// Publishes on every view or mode change, every 2 s while the window shows,
// on focus, when it hides or shows and when the detached page asks; answers the last view shown before
// the assistant view.
export function useAssistantContextPublisher(view: string, appMode: string): string {
  const lastView = useRef("dashboard");
  if (view !== "assistant") lastView.current = view;
  const latest = useRef({ view, appMode });
  latest.current = { view, appMode };
  const channel = useRef<BroadcastChannel | null>(null);

  const publish = () => {
    const { view: current, appMode: mode } = latest.current;
    try {
      const snapshot = buildSnapshot({
        currentView: current,
        lastNonAssistantView: lastView.current,
        appMode: mode,
        now: Date.now(),
        visibilityState: visibility(),
        focused: focused(),
      });
      writeKey(ACTIVE_NAV_KEY, current);
      writeKey(SNAPSHOT_KEY, JSON.stringify(snapshot));
      try {
        channel.current?.postMessage({ type: "snapshot", snapshot });
      } catch {
        // A closed channel only loses this copy; the other paths carry it.
      }
      void setAssistantContextSnapshot(snapshot as unknown as Record<string, unknown>).catch((e: unknown) =>
        console.warn("[vexa-assistant-context] desktop snapshot publish failed:", e),
      );
    } catch {
      // Best effort: the next publish tries again.
    }
  };

  // Declared first so the channel is open for the mount publish below.
  useEffect(() => {
    if (typeof window === "undefined") return;
    if (typeof BroadcastChannel !== "undefined") {
      try {
        channel.current = new BroadcastChannel(CONTEXT_CHANNEL);
        channel.current.onmessage = (e: MessageEvent) => {
          if (objectOrNull(e.data)?.type === "request-snapshot") publish();
        };
      } catch {
        channel.current = null;
      }
    }
    // While the window is hidden its view stands still: it publishes when it
    // hides, and then only when the detached assistant asks.
    const stopPolling = startVisiblePolling({
      fetchData: publish,
      pollMs: PUBLISH_EVERY_MS,
      fetchAtStart: false,
      onVisibilityChange: (state) => {
        if (state === "hidden") publish();
      },
    });
    window.addEventListener("focus", publish);
    return () => {
      stopPolling();
      window.removeEventListener("focus", publish);
      channel.current?.close();
      channel.current = null;
    };
  }, []);

  // At mount and on every view or mode change.
  useEffect(publish, [view, appMode]);

  return lastView.current;
}

// A shared assistant scope naming a project this mode does not have is
// cleared, so no window grounds answers to a project that is not there.
export function useAssistantScopeCheck(appMode: string, projects: Record<string, unknown> | null): void {
  const names = projects ? Object.keys(projects).sort().join("\n") : null;
  useEffect(() => {
    if (projects === null) return;
    const stored = readKey(SCOPE_KEY) ?? "";
    const resolved = resolveProjectScope(stored, [], projects);
    if (resolved.projectName !== stored.trim()) writeKey(SCOPE_KEY, resolved.projectName);
  }, [appMode, names]);
}
