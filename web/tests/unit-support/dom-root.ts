// The element a DOM test renders into: a fresh one in the page for each
// test, emptied and removed after it. Call once per file, then `root()`.
// After-hooks run in the reverse of their order in the file: called below the
// file's own hooks, the view unmounts before they take its fake clock, spies
// and stubbed globals away.
import { render } from "preact";
import { afterEach, beforeEach } from "vitest";

export function domRoot(): () => HTMLElement {
  let el: HTMLElement | null = null;
  beforeEach(() => {
    el = document.createElement("div");
    document.body.append(el);
  });
  afterEach(() => {
    if (el) {
      render(null, el);
      el.remove();
    }
    el = null;
  });
  return () => {
    if (!el) throw new Error("no test root outside a test");
    return el;
  };
}
