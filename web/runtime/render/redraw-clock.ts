// The page's redraw clock for texts that read the time ("4h 59m", "2 min
// ago"). A root redraws on its clock so those texts stay current, and keeps
// its parts memoised so that redraw walks only what reads the time: a part
// that shows such a text reads the clock here and is drawn on every tick,
// through any memoised part above it.
import { createContext } from "preact";
import { useContext } from "preact/hooks";

// The ticks so far; the value itself means nothing, only that it moved.
export const RedrawClock = createContext(0);

// Draws the calling part again on every tick of the nearest clock.
export function useRedrawClock(): void {
  useContext(RedrawClock);
}
