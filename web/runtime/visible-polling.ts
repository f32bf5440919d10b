// A polling loop that runs only while the page is visible: it fetches at once
// when the page becomes visible and stops its interval while hidden (unless
// the caller keeps it running hidden, as a window left resident for alerts
// does). Ticks do not wait for the previous fetch; the caller orders
// overlapping answers.
export interface VisibilityTarget {
  visibilityState?: DocumentVisibilityState;
  addEventListener(type: "visibilitychange", listener: () => void): void;
  removeEventListener(type: "visibilitychange", listener: () => void): void;
}

export interface VisiblePollingOptions {
  fetchData: () => void;
  pollMs?: number;
  enabled?: boolean;
  document?: VisibilityTarget;
  onVisibilityChange?: (state: DocumentVisibilityState | undefined) => void;
  // False when the caller fetches at start by itself; the interval still starts.
  fetchAtStart?: boolean;
  // True to keep polling while the page is hidden.
  whileHidden?: boolean;
  setIntervalFn?: (fn: () => void, ms: number) => unknown;
  clearIntervalFn?: (handle: unknown) => void;
}

export function startVisiblePolling(options: VisiblePollingOptions): () => void {
  if (options.enabled === false) return () => {};
  const doc = options.document ?? (typeof document === "undefined" ? undefined : document);
  const pollMs = options.pollMs ?? 3000;
  const setIntervalFn = options.setIntervalFn ?? ((fn: () => void, ms: number) => setInterval(fn, ms));
  const clearIntervalFn = options.clearIntervalFn ?? ((h: unknown) => clearInterval(h as ReturnType<typeof setInterval>));
  // Documents without visibility support never count as hidden.
  const hidden = () => options.whileHidden !== true && doc?.visibilityState === "hidden";
  let stopped = false;
  let timer: unknown = null;
  const clear = () => {
    if (timer !== null) clearIntervalFn(timer);
    timer = null;
  };
  const sync = (atStart: boolean) => {
    if (stopped) return;
    if (hidden()) {
      clear();
      return;
    }
    if (timer !== null) return;
    if (!atStart || options.fetchAtStart !== false) options.fetchData();
    timer = setIntervalFn(() => {
      if (stopped) return;
      if (hidden()) {
        clear();
        return;
      }
      options.fetchData();
    }, pollMs);
  };
  const onVisibility = () => {
    if (stopped) return;
    options.onVisibilityChange?.(doc?.visibilityState);
    sync(false);
  };
  doc?.addEventListener("visibilitychange", onVisibility);
  sync(true);
  return () => {
    stopped = true;
    clear();
    doc?.removeEventListener("visibilitychange", onVisibility);
  };
}
