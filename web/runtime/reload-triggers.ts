// When a page re-reads a shared record: at start, on a fixed poll while the
// document is not hidden (a hidden one keeps no timer), on window focus and when the document becomes
// visible again. The preference hooks, the project scope, the project
// inventory and the detached assistant's endpoint record all follow this
// rhythm; timers, clock and targets are injectable.
export interface ReloadTriggerOptions {
  reload: () => void;
  // Poll period while visible; null for no poll (focus and visibility only).
  intervalMs: number | null;
  win?: Pick<Window, "addEventListener" | "removeEventListener">;
  doc?: Pick<Document, "addEventListener" | "removeEventListener" | "visibilityState">;
  setIntervalFn?: (fn: () => void, ms: number) => unknown;
  clearIntervalFn?: (handle: unknown) => void;
  // Extra start-up load; false when the caller loads by itself.
  loadAtStart?: boolean;
  // A reload this soon after the last one is dropped: showing a window
  // fires both focus and visibilitychange.
  settleMs?: number;
  now?: () => number;
}

export function documentHidden(doc: Pick<Document, "visibilityState"> | undefined): boolean {
  return doc !== undefined && doc.visibilityState === "hidden";
}

// Runs fn, except when it ran less than settleMs ago.
export function dropRepeats(fn: () => void, settleMs: number, now: () => number = () => Date.now()): () => void {
  let last: number | null = null;
  return () => {
    const t = now();
    if (last !== null && t - last < settleMs) return;
    last = t;
    fn();
  };
}

export function startReloadTriggers(options: ReloadTriggerOptions): () => void {
  const win = options.win ?? (typeof window === "undefined" ? undefined : window);
  const doc = options.doc ?? (typeof document === "undefined" ? undefined : document);
  const setIntervalFn = options.setIntervalFn ?? ((fn: () => void, ms: number) => setInterval(fn, ms));
  const clearIntervalFn = options.clearIntervalFn ?? ((handle: unknown) => clearInterval(handle as ReturnType<typeof setInterval>));
  let stopped = false;
  const run = options.settleMs === undefined ? options.reload : dropRepeats(options.reload, options.settleMs, options.now);
  const reload = () => {
    if (!stopped) run();
  };
  // A hidden document keeps no timer: the poll stops when it hides and
  // starts again when it shows.
  let timer: unknown = null;
  const stopPoll = () => {
    if (timer !== null) clearIntervalFn(timer);
    timer = null;
  };
  const followVisibility = () => {
    const { intervalMs } = options;
    if (intervalMs === null || stopped) return;
    if (documentHidden(doc)) stopPoll();
    else if (timer === null) timer = setIntervalFn(reload, intervalMs);
  };
  const onFocus = () => reload();
  const onVisibility = () => {
    followVisibility();
    if (!documentHidden(doc)) reload();
  };
  followVisibility();
  win?.addEventListener("focus", onFocus);
  doc?.addEventListener("visibilitychange", onVisibility);
  if (options.loadAtStart !== false) reload();
  return () => {
    stopped = true;
    stopPoll();
    win?.removeEventListener("focus", onFocus);
    doc?.removeEventListener("visibilitychange", onVisibility);
  };
}
