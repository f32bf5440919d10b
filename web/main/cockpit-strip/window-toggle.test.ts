import { describe, expect, it } from "vitest";
import { toggleDetachedWindow } from "./window-toggle";

function recorder() {
  const calls: string[] = [];
  const op = (name: string) => async () => void calls.push(name);
  return { calls, op };
}

describe("detached window toggle", () => {
  it.each([
    ["a visible window hides", async () => true, ["hide"], false],
    ["a hidden window opens, then the after-open step runs", async () => false, ["open", "after"], true],
    ["a failed visibility query counts as hidden", async () => Promise.reject(new Error("no window")), ["open", "after"], true],
  ])("%s", async (_, isVisible, calls, result) => {
    const r = recorder();
    const opened = await toggleDetachedWindow("cockpit-mini", r.op("open"), r.op("hide"), () => r.calls.push("after"), isVisible);
    expect(r.calls).toEqual(calls);
    expect(opened).toBe(result);
  });

  it("passes a failed open on to the caller and skips the after-open step", async () => {
    const r = recorder();
    const failing = () => Promise.reject(new Error("refused"));
    await expect(
      toggleDetachedWindow(
        "cockpit",
        failing,
        r.op("hide"),
        () => r.calls.push("after"),
        async () => false,
      ),
    ).rejects.toThrow("refused");
    expect(r.calls).toEqual([]);
  });
});
