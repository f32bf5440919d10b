// When a page re-reads a shared record: at start, on a fixed poll while the
// document is not hidden, on window focus and when the document becomes
// visible again. The preference hooks, the project scope and the project
// inventory all follow this rhythm; timers and targets are injectable.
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
}

export function documentHidden(doc: Pick<Document, "visibilityState"> | undefined): boolean {
  return doc !== undefined && doc.visibilityState === "hidden";
}

export function startReloadTriggers(options: ReloadTriggerOptions): () => void {
  const win = options.win ?? (typeof window === "undefined" ? undefined : window);
  const doc = options.doc ?? (typeof document === "undefined" ? undefined : document);
  const setIntervalFn = options.setIntervalFn ?? ((fn: () => void, ms: number) => setInterval(fn, ms));
  const clearIntervalFn = options.clearIntervalFn ?? ((handle: unknown) => clearInterval(handle as ReturnType<typeof setInterval>));
  let stopped = false;
  const reload = () => {
    if (!stopped) options.reload();
  };
  const onFocus = () => reload();
  const onVisibility = () => {
    if (!documentHidden(doc)) reload();
  };
  const timer =
    options.intervalMs === null
      ? null
      : setIntervalFn(() => {
          if (!documentHidden(doc)) reload();
        }, options.intervalMs);
  win?.addEventListener("focus", onFocus);
  doc?.addEventListener("visibilitychange", onVisibility);
  if (options.loadAtStart !== false) reload();
  return () => {
    stopped = true;
    if (timer !== null) clearIntervalFn(timer);
    win?.removeEventListener("focus", onFocus);
    doc?.removeEventListener("visibilitychange", onVisibility);
  };
}

// Local storage that may be missing or throw: reads give null, writes are skipped.
export function readStoredJson(key: string): unknown {
  try {
    const text = typeof window === "undefined" ? null : window.localStorage.getItem(key);
    return text === null ? null : JSON.parse(text);
  } catch {
    return null;
  }
}

export function writeStoredJson(key: string, value: unknown): void {
  try {
    if (typeof window !== "undefined") window.localStorage.setItem(key, JSON.stringify(value));
  } catch {
    // Full or blocked storage: the in-memory value still stands.
  }
}

export function isPlainObject(value: unknown): value is Record<string, unknown> {
  if (value === null || typeof value !== "object" || Array.isArray(value)) return false;
  const proto = Object.getPrototypeOf(value);
  return proto === Object.prototype || proto === null;
}
