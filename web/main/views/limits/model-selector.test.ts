import { describe, expect, it } from "vitest";
import { modelSelectorTrigger, selectorRows } from "./ModelSelector";

describe("the model selector", () => {
  it.each([
    [[], "Select models..."],
    [["GPT-4o"], "GPT-4o"],
    [["GPT-4o", "o3"], "GPT-4o, o3"],
    [["GPT-4o", "o3", "o4-mini"], "3 models selected"],
  ])("reads %j as %s", (selected, text) => {
    expect(modelSelectorTrigger(selected)).toBe(text);
  });

  it("offers the catalog's models plus selected ones it no longer lists", () => {
    expect(selectorRows(["a", "b"], ["b", "retired"])).toEqual(["a", "b", "retired"]);
  });
});
