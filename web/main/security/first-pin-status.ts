// The gate's first status check, asked as the main page's script starts
// rather than when the gate mounts, with the page's first render held for the
// answer for a short while. On a normal start the answer is in within a few
// milliseconds of the scripts having run, so the page's first paint already
// shows the gate's prompt, where it used to show the checking state and the
// prompt only one paint later. A slow or silent service delays the checking
// state by the bound at most. Nothing is asked, and nothing waits, when a
// remembered pass opens the gate anyway.
import { securityClient, type PinStatusResult, type SecurityClient } from "./pin-client";
import { isUnlocked } from "./vault-unlock";

// How long the first render waits for the first answer.
export const FIRST_ANSWER_WAIT_MS = 50;

export function askFirstPinStatus(nowMs: number, client: Pick<SecurityClient, "fetchPinStatus"> = securityClient()): Promise<PinStatusResult> | null {
  return isUnlocked(nowMs) ? null : client.fetchPinStatus();
}

// Calls `render` once: when `first` settles or `waitMs` after this call,
// whichever comes first; at once when nothing was asked.
export function renderAfterFirstAnswer(first: Promise<unknown> | null, render: () => void, waitMs: number = FIRST_ANSWER_WAIT_MS): void {
  if (!first) {
    render();
    return;
  }
  let rendered = false;
  const once = () => {
    if (rendered) return;
    rendered = true;
    clearTimeout(bound);
    render();
  };
  const bound = setTimeout(once, waitMs);
  first.then(once, once);
}
