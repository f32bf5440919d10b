// A fake of the platform's page-side shim for tests: records every invoke and
// listener, answers from a table, and lets a test emit shell events.
import type { NativeBridge, NativeWindow } from "./native-shim";

export interface FakeShim extends NativeBridge {
  calls: Array<{ command: string; args: Record<string, unknown> | undefined }>;
  emit(event: string, payload: unknown): void;
  listenerCount(event: string): number;
}

export type FakeAnswer = unknown | ((args: Record<string, unknown> | undefined) => unknown);

export function fakeShim(answers: Record<string, FakeAnswer> = {}, windowOverrides: Partial<NativeWindow> = {}): FakeShim {
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const calls: FakeShim["calls"] = [];
  const win: NativeWindow = {
    label: "main",
    startDragging: async () => {},
    startResizeDragging: async () => {},
    minimize: async () => {},
    setSize: async () => {},
    innerSize: async () => ({ width: 1600, height: 1200 }),
    scaleFactor: async () => 2,
    isVisible: async () => true,
    onResized: async () => () => {},
    onDragDrop: async () => () => {},
    ...windowOverrides,
  };
  return {
    calls,
    window: win,
    async invoke(command, args) {
      calls.push({ command, args });
      if (!(command in answers)) return null;
      const answer = answers[command];
      return typeof answer === "function" ? (answer as (a: unknown) => unknown)(args) : answer;
    },
    async listen(event, handler) {
      const set = listeners.get(event) ?? new Set();
      set.add(handler);
      listeners.set(event, set);
      return () => set.delete(handler);
    },
    emit(event, payload) {
      for (const handler of listeners.get(event) ?? []) handler(payload);
    },
    listenerCount: (event) => listeners.get(event)?.size ?? 0,
  };
}

export function installShim(shim: NativeBridge | undefined): void {
  (window as unknown as { __NATIVE_BRIDGE__?: unknown }).__NATIVE_BRIDGE__ = shim;
}
