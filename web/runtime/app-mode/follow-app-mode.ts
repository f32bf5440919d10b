// How a detached page follows the app mode the main window sets: the shell's
// stored mode at start (unless a change already arrived), then storage
// events from other windows, the same-window event and the shell's event.
import { loadCockpitPrefs } from "../bridge/commands";
import { onAppModeChanged, releaseListener } from "../bridge/events";
import { isDesktopShell } from "../bridge/native-shim";
import { APP_MODE_CHANGE_EVENT, APP_MODE_STORAGE_KEY, normalizeAppMode, type AppMode } from "./app-mode";
import { writeAppMode } from "./mode-store";

export function followAppMode(adopt: (mode: AppMode) => void): () => void {
  let active = true;
  let changedByEvent = false;

  if (isDesktopShell()) {
    loadCockpitPrefs().then(
      (prefs) => {
        const stored = prefs?.currentMode;
        if (!active || changedByEvent || typeof stored !== "string" || stored.trim() === "") return;
        const mode = normalizeAppMode(stored);
        writeAppMode(mode);
        adopt(mode);
      },
      () => {
        // The locally stored mode stays in force.
      },
    );
  }

  const onStorage = (event: StorageEvent) => {
    if (event.key !== APP_MODE_STORAGE_KEY || typeof event.newValue !== "string") return;
    changedByEvent = true;
    adopt(normalizeAppMode(event.newValue));
  };
  const onSameWindow = (event: Event) => {
    changedByEvent = true;
    adopt(normalizeAppMode((event as CustomEvent).detail));
  };
  window.addEventListener("storage", onStorage);
  window.addEventListener(APP_MODE_CHANGE_EVENT, onSameWindow);
  const shellListener = onAppModeChanged((raw) => {
    if (!active) return;
    const mode = normalizeAppMode(raw);
    changedByEvent = true;
    writeAppMode(mode);
    adopt(mode);
  });

  return () => {
    active = false;
    window.removeEventListener("storage", onStorage);
    window.removeEventListener(APP_MODE_CHANGE_EVENT, onSameWindow);
    void releaseListener(shellListener);
  };
}
