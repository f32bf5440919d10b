// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import { FitText } from "./FitText";
import { domRoot } from "../../tests/unit-support/dom-root";

let boxWidth = 0;

beforeEach(() => {
  // happy-dom lays nothing out: the box width is the test's.
  vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockImplementation(() => boxWidth);
});

afterEach(() => {
  vi.restoreAllMocks();
});

const root = domRoot();

const shown = () => {
  const el = root().querySelector<HTMLElement>(".vexa-fit")!;
  return [el.textContent, el.style.fontSize, el.dataset.fit];
};

describe("FitText", () => {
  it.each([
    ["keeps the value whole at its size in a wide box", 200, ["$123,456.78", "13px", "whole"]],
    ["shrinks it in a narrower one", 70, ["$123,456.78", "10.5px", "whole"]],
    ["takes the shorter form when even the floor is too wide", 40, ["Opus 5.5", "8px", "short"]],
    ["keeps the first form where nothing is laid out", 0, ["$123,456.78", "13px", "whole"]],
  ])("%s", async (_name, width, expected) => {
    boxWidth = width;
    await act(async () => {
      render(<FitText texts={["$123,456.78", "Opus 5.5"]} maxPx={13} minPx={8} />, root());
    });
    expect(shown()).toEqual(expected);
  });
});
