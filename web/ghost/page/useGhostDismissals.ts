// What closes the Ghost's popups: the quick actions close on an app-mode
// change, when the observed page or conversation changes, on Escape (which
// also leaves the health view) and on a press outside them; a press outside
// the open menu closes it, while a right press toggles it through the
// context menu event instead.
import { useEffect } from "preact/hooks";
import type { useHandoffActions } from "./useHandoffActions";

type Popups = Pick<ReturnType<typeof useHandoffActions>, "quickOpen" | "setQuickOpen" | "healthRows" | "closeHealth">;

export function useQuickActionsDismissal({ quickOpen, setQuickOpen, healthRows, closeHealth }: Popups, observedKey: string) {
  useEffect(() => setQuickOpen(false), [observedKey]);
  useEffect(() => {
    if (!quickOpen && !healthRows) return undefined;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      setQuickOpen(false);
      closeHealth();
    };
    const onPress = (event: MouseEvent) => {
      const inside = event.target instanceof Element && event.target.closest("[data-ghost-quick-actions], [data-quick-toggle]");
      if (!inside) setQuickOpen(false);
    };
    document.addEventListener("keydown", onKey);
    document.addEventListener("mousedown", onPress);
    return () => {
      document.removeEventListener("keydown", onKey);
      document.removeEventListener("mousedown", onPress);
    };
  }, [quickOpen, healthRows]);
}

export function useMenuDismissal(menuOpen: boolean, setMenuOpen: (open: boolean) => void) {
  useEffect(() => {
    if (!menuOpen) return undefined;
    const close = (event: MouseEvent) => {
      if (event.button !== 2) setMenuOpen(false);
    };
    document.addEventListener("mousedown", close);
    return () => document.removeEventListener("mousedown", close);
  }, [menuOpen]);
}
