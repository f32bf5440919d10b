// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import { domRoot } from "../../../tests/unit-support/dom-root";
import { usePixelRatio } from "./usePixelRatio";

// A screen whose device pixel ratio the test moves, answering the resolution
// media queries the way the engine does: a listener hears a change only when
// its own query's answer flips.
function fakeScreen(start: number) {
  let ratio = start;
  const lists: { query: string; matches: boolean; listeners: Set<() => void> }[] = [];
  const answer = (query: string) => {
    const m = /^\((min-|max-)?resolution:\s*([\d.]+)dppx\)$/.exec(query);
    if (!m) throw new Error(`unexpected media query ${query}`);
    const at = Number(m[2]);
    return m[1] === "min-" ? ratio >= at : m[1] === "max-" ? ratio <= at : ratio === at;
  };
  vi.stubGlobal("devicePixelRatio", ratio);
  vi.stubGlobal("matchMedia", (query: string) => {
    const list = { query, matches: answer(query), listeners: new Set<() => void>() };
    lists.push(list);
    return {
      get matches() {
        return answer(query);
      },
      addEventListener: (_: string, fn: () => void) => list.listeners.add(fn),
      removeEventListener: (_: string, fn: () => void) => list.listeners.delete(fn),
    };
  });
  return (next: number) => {
    ratio = next;
    vi.stubGlobal("devicePixelRatio", next);
    for (const list of lists) {
      const now = answer(list.query);
      if (now === list.matches) continue;
      list.matches = now;
      for (const fn of [...list.listeners]) fn();
    }
  };
}

const root = domRoot();
let seen: number[] = [];
function Probe() {
  seen.push(usePixelRatio());
  return null;
}
const drawn = () => seen[seen.length - 1];

beforeEach(() => {
  seen = [];
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("the canvas maps' pixel ratio", () => {
  it.each([
    ["a high-density screen zoomed out to a plain one", 3, [2.5, 1], [2, 1]],
    ["a plain screen zoomed in past the cap and back", 1, [1.5, 2.5, 3, 1.25], [1.5, 2, 2, 1.25]],
    ["a move from a capped screen to another capped one and down", 2, [4, 2, 1], [2, 2, 1]],
  ])("follows %s, capped at 2", (_, start, moves, expected) => {
    const move = fakeScreen(start);
    act(() => render(<Probe />, root()));
    expect(drawn()).toBe(Math.min(2, start));
    const after = moves.map((m) => {
      act(() => move(m));
      return drawn();
    });
    expect(after).toEqual(expected);
  });
});
