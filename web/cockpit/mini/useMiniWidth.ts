// Asks the shell for the width the bar's content wants: only in the shell,
// only for a change of 2 or more, 150 ms after the content settles, and
// never while a pulse rail plays over the bar.
import { useEffect, useRef } from "preact/hooks";
import { isDesktopShell, resizeMiniCockpit } from "../../runtime/index";
import { RESIZE_DEBOUNCE_MS, needsResize } from "./mini-bar";

export function useMiniWidth(wanted: number, paused = false): void {
  const last = useRef<number | null>(null);
  useEffect(() => {
    if (paused || !isDesktopShell() || !needsResize(wanted, last.current)) return;
    const timer = setTimeout(() => {
      last.current = wanted;
      resizeMiniCockpit(wanted).catch(() => {});
    }, RESIZE_DEBOUNCE_MS);
    return () => clearTimeout(timer);
  }, [wanted, paused]);
}
