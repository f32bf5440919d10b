// The platform's page-side shim, present only inside the desktop shell. This
// file is the one place that touches it; everything else goes through the
// wrappers built on these two calls.
import { objectOrNull } from "../json";

export interface LogicalSize {
  width: number;
  height: number;
}

export interface NativeWindow {
  label: string;
  startDragging(): Promise<void> | void;
  startResizeDragging(direction: string): Promise<void> | void;
  minimize(): Promise<void> | void;
  setSize(size: LogicalSize): Promise<void> | void;
  innerSize(): Promise<LogicalSize>;
  scaleFactor(): Promise<number>;
  isVisible(): Promise<boolean>;
  onResized(handler: (size: unknown) => void): Promise<() => void>;
  // Files or folders dropped on the window: payload {paths: string[]}.
  onDragDrop(handler: (drop: unknown) => void): Promise<() => void>;
}

export interface NativeBridge {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<() => void>;
  window: NativeWindow;
  // Not part of every shim: when present, looks up another window by label.
  getWindow?(label: string): Promise<NativeWindow | null> | NativeWindow | null;
}

export function nativeBridge(): NativeBridge | null {
  if (typeof window === "undefined") return null;
  const shim = (window as unknown as { __NATIVE_BRIDGE__?: unknown }).__NATIVE_BRIDGE__;
  return objectOrNull(shim) as NativeBridge | null;
}

export function isDesktopShell(): boolean {
  return nativeBridge() !== null;
}

// The shim rejects with the shell's plain error string; anything else that
// escapes (a thrown Error from the shim itself) is reduced to its text so
// callers always get the text to show.
export function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  const message = objectOrNull(error)?.message;
  if (typeof message === "string") return message;
  return String(error);
}

// Resolves with the command's reply (null outside the shell); rejects with
// the shell's error text unchanged.
export async function invokeShell(command: string, args: Record<string, unknown> = {}): Promise<unknown> {
  const shim = nativeBridge();
  if (!shim) return null;
  try {
    const reply = await shim.invoke(command, args);
    return reply === undefined ? null : reply;
  } catch (error) {
    throw errorText(error);
  }
}

const noop = (): void => {};

export async function listenShell(event: string, handler: (payload: unknown) => void): Promise<() => void> {
  const shim = nativeBridge();
  if (!shim) return noop;
  return shim.listen(event, handler);
}
