// A debounced save: every edit restarts the wait, one save runs after the
// last one, and of overlapping saves only the newest one's outcome is
// applied (an older answer arriving late never overwrites a newer one).
export interface AutosaveTimers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export type SaveOutcome<T> = { ok: true; value: T } | { ok: false; error: unknown };

export interface Autosave {
  schedule(): void;
  runNow(): Promise<void>;
  cancel(): void;
  pending(): boolean;
}

const defaultTimers: AutosaveTimers = {
  setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
};

export function createAutosave<T>(
  delay: number,
  run: () => Promise<T>,
  settle: (outcome: SaveOutcome<T>) => void,
  timers: AutosaveTimers = defaultTimers,
): Autosave {
  let handle: unknown = null;
  let seq = 0;
  const cancel = () => {
    if (handle !== null) timers.clearTimeout(handle);
    handle = null;
  };
  const runNow = async () => {
    cancel();
    const mine = ++seq;
    let outcome: SaveOutcome<T>;
    try {
      outcome = { ok: true, value: await run() };
    } catch (error) {
      outcome = { ok: false, error };
    }
    if (mine === seq) settle(outcome);
  };
  return {
    schedule() {
      cancel();
      handle = timers.setTimeout(() => {
        handle = null;
        void runNow();
      }, delay);
    },
    runNow,
    cancel,
    pending: () => handle !== null,
  };
}
