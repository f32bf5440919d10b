// Fakes for hook tests under happy-dom: a same-origin broadcast channel that
// records what a page posts, a document visibility the test sets, and a root
// to render into.
import { render } from "preact";
import { vi } from "vitest";

export class FakeChannel {
  static open: FakeChannel[] = [];
  readonly posted: unknown[] = [];
  onmessage: ((e: MessageEvent) => void) | null = null;
  constructor(readonly name: string) {
    FakeChannel.open.push(this);
  }
  postMessage(data: unknown) {
    this.posted.push(data);
  }
  close() {}
  deliver(data: unknown) {
    this.onmessage?.({ data } as MessageEvent);
  }
  static named(name: string): FakeChannel {
    const found = FakeChannel.open.find((c) => c.name === name);
    if (!found) throw new Error(`no channel ${name} is open`);
    return found;
  }
}

export interface PageFakes {
  root: HTMLElement;
  // Moves document.visibilityState (it starts visible); dispatches nothing.
  setVisibility(state: DocumentVisibilityState): void;
}

export function installPageFakes(): PageFakes {
  let state: DocumentVisibilityState = "visible";
  Object.defineProperty(document, "visibilityState", { configurable: true, get: () => state });
  FakeChannel.open = [];
  vi.stubGlobal("BroadcastChannel", FakeChannel);
  const root = document.createElement("div");
  document.body.append(root);
  return {
    root,
    setVisibility: (next) => {
      state = next;
    },
  };
}

export function removePageFakes(fakes: PageFakes): void {
  render(null, fakes.root);
  fakes.root.remove();
  vi.unstubAllGlobals();
}

// Stubs fetch with one JSON answer for every request and records each URL asked.
export function recordRequests(body: unknown = {}, status = 200): string[] {
  const asked: string[] = [];
  vi.stubGlobal("fetch", async (input: RequestInfo | URL) => {
    asked.push(String(input));
    return new Response(JSON.stringify(body), { status });
  });
  return asked;
}
