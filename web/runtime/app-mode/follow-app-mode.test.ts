// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { fakeShim, installShim } from "../bridge/test-shim";
import { followAppMode } from "./follow-app-mode";
import { writeAppMode } from "./mode-store";
import type { AppMode } from "./app-mode";

function deferred<T>() {
  let resolve!: (v: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

const flush = () => new Promise((r) => setTimeout(r, 0));

beforeEach(() => localStorage.clear());
afterEach(() => installShim(undefined));

describe("following the app mode", () => {
  it("adopts the shell's stored mode at start and writes it locally", async () => {
    installShim(fakeShim({ load_cockpit_prefs: { currentMode: " Sandbox " } }));
    const seen: AppMode[] = [];
    const stop = followAppMode((m) => seen.push(m));
    await flush();
    stop();
    expect(seen).toEqual(["sandbox", "sandbox"]);
    expect(localStorage.getItem("vexa_app_mode")).toBe("sandbox");
  });

  it("keeps a shell event that arrived before the stored mode was loaded", async () => {
    const load = deferred<unknown>();
    const shim = fakeShim({ load_cockpit_prefs: () => load.promise });
    installShim(shim);
    const seen: AppMode[] = [];
    const stop = followAppMode((m) => seen.push(m));
    await flush();
    shim.emit("vexa://app-mode-changed", { mode: "showcase" });
    load.resolve({ currentMode: "sandbox" });
    await flush();
    stop();
    expect(seen.at(-1)).toBe("showcase");
    expect(localStorage.getItem("vexa_app_mode")).toBe("showcase");
  });

  it("ignores a failed load and a shell event without a text mode", async () => {
    const shim = fakeShim({ load_cockpit_prefs: () => Promise.reject("read failed") });
    installShim(shim);
    const seen: AppMode[] = [];
    const stop = followAppMode((m) => seen.push(m));
    await flush();
    shim.emit("vexa://app-mode-changed", { mode: 1 });
    stop();
    expect(seen).toEqual([]);
  });

  it("makes no shell call outside the shell and follows the same-window event", async () => {
    const seen: AppMode[] = [];
    const stop = followAppMode((m) => seen.push(m));
    writeAppMode("showcase");
    window.dispatchEvent(new CustomEvent("vexa-cockpit-mode-change", { detail: "demo" }));
    stop();
    writeAppMode("sandbox");
    expect(seen).toEqual(["showcase", "live"]);
  });

  it.each([
    ["another key", { key: "other", newValue: "sandbox" }, []],
    ["a removed value", { key: "vexa_app_mode", newValue: null }, []],
    ["a new mode", { key: "vexa_app_mode", newValue: " SANDBOX " }, ["sandbox"]],
  ])("a storage event for %s", (_case, init, expected) => {
    const seen: AppMode[] = [];
    const stop = followAppMode((m) => seen.push(m));
    window.dispatchEvent(new StorageEvent("storage", init));
    stop();
    expect(seen).toEqual(expected);
  });

  it("releases the shell listener when stopped", async () => {
    const shim = fakeShim({ load_cockpit_prefs: null });
    installShim(shim);
    const stop = followAppMode(() => {});
    await flush();
    expect(shim.listenerCount("vexa://app-mode-changed")).toBe(1);
    stop();
    await flush();
    expect(shim.listenerCount("vexa://app-mode-changed")).toBe(0);
  });
});
