import { describe, expect, it } from "vitest";
import {
  HANDOFF_PROFILES_KEY,
  defaultHandoffProfileStore,
  editHandoffProfile,
  handoffProfileChips,
  importLegacyHandoffTemplate,
  isHandoffProfilesStorageEvent,
  loadHandoffProfiles,
  normalizeHandoffProfileStore,
  setActiveHandoffProfile,
  toggleHandoffFavorite,
  updateHandoffProfiles,
  type HandoffStorage,
} from "./handoff-templates";

function memoryStorage(initial: string | null = null, { failWrites = false, throws = false } = {}): HandoffStorage & { value: string | null; writes: number } {
  const s = {
    value: initial,
    writes: 0,
    getItem(key: string) {
      if (throws) throw new Error("denied");
      return key === HANDOFF_PROFILES_KEY ? s.value : null;
    },
    setItem(_key: string, value: string) {
      s.writes += 1;
      if (failWrites) throw new Error("quota");
      s.value = value;
    },
  };
  return s;
}

describe("loading the store", () => {
  it.each([
    ["no storage", null, "unavailable"],
    ["nothing stored", memoryStorage(null), "empty"],
    ["not JSON", memoryStorage("{oops"), "corrupt"],
    ["an array", memoryStorage("[1]"), "corrupt"],
    ["a newer version", memoryStorage(JSON.stringify({ version: 2, activeId: "p3" })), "unsupported_version"],
    ["a readable store", memoryStorage(JSON.stringify({ version: 1, activeId: "p3" })), "ok"],
    ["reading throws", memoryStorage(null, { throws: true }), "unavailable"],
  ])("%s reads as %s", (_what, storage, status) => {
    const load = loadHandoffProfiles(storage);
    expect(load.status).toBe(status);
    expect(load.store.activeId).toBe(status === "ok" ? "p3" : "default");
  });
});

describe("normalising", () => {
  it.each([
    ["a 40-character name is cut to 24", "A".repeat(40), "A".repeat(24)],
    ["a name of only = falls back", "=====", "Software"],
    ["quotes and backticks become apostrophes", 'My "best" `one`', "My 'best' 'one'"],
    ["marker characters go", "<sys>[x]", "sysx"],
  ])("%s", (_what, name, expected) => {
    const store = normalizeHandoffProfileStore({ profiles: [{ id: "p2", name }] });
    expect(store.profiles.find((p) => p.id === "p2")?.name).toBe(expected);
  });

  it("keeps the first three of five favourites and drops unknown slots", () => {
    const store = normalizeHandoffProfileStore({ favorites: ["p5", "x", "p4", "p3", "p2", "default"] });
    expect(store.favorites).toEqual(["p5", "p4", "p3"]);
  });

  it("normalises line ends and the size of stored texts", () => {
    const store = normalizeHandoffProfileStore({ profiles: [{ id: "p3", intro: "a\r\nb\rc", instructions: "x".repeat(7000) }] });
    const p3 = store.profiles.find((p) => p.id === "p3");
    expect(p3?.intro).toBe("a\nb\nc");
    expect(p3?.instructions.length).toBe(6000);
  });
});

describe("the update protocol", () => {
  const pickP4 = (s: ReturnType<typeof defaultHandoffProfileStore>) => setActiveHandoffProfile(s, "p4");

  it("never rewrites a store saved by a newer version", () => {
    const newer = JSON.stringify({ version: 2, whatever: true });
    const storage = memoryStorage(newer);
    const result = updateHandoffProfiles(defaultHandoffProfileStore(), pickP4, storage);
    expect(result).toMatchObject({ persisted: false, status: "unsupported_version" });
    expect(result.current.activeId).toBe("p4");
    expect(storage.value).toBe(newer);
    expect(storage.writes).toBe(0);
  });

  it.each([
    ["a change to an empty store is saved", memoryStorage(null), pickP4, "saved", true],
    [
      "no change is not written",
      memoryStorage(JSON.stringify(defaultHandoffProfileStore())),
      (s: ReturnType<typeof defaultHandoffProfileStore>) => s,
      "unchanged",
      false,
    ],
    ["a corrupt value is always rewritten", memoryStorage("{oops"), (s: ReturnType<typeof defaultHandoffProfileStore>) => s, "saved", true],
    ["a failed write is reported", memoryStorage(null, { failWrites: true }), pickP4, "write_failed", false],
  ])("%s", (_what, storage, change, status, persisted) => {
    const result = updateHandoffProfiles(defaultHandoffProfileStore(), change, storage);
    expect(result.status).toBe(status);
    expect(result.persisted).toBe(persisted);
  });

  it("applies the change to the stored store, not the caller's copy", () => {
    const stored = setActiveHandoffProfile(defaultHandoffProfileStore(), "p3");
    const storage = memoryStorage(JSON.stringify(stored));
    const result = updateHandoffProfiles(defaultHandoffProfileStore(), (s) => toggleHandoffFavorite(s, "p2"), storage);
    expect(result.current.activeId).toBe("p3");
    expect(result.current.favorites).toEqual(["default", "p5"]);
  });
});

describe("store operations", () => {
  it("adds a favourite only below three, in slot order", () => {
    let s = toggleHandoffFavorite(defaultHandoffProfileStore(), "p3");
    expect(s.favorites).toEqual(["default", "p2", "p5"]);
    s = toggleHandoffFavorite(s, "p2");
    s = toggleHandoffFavorite(s, "p3");
    expect(s.favorites).toEqual(["default", "p3", "p5"]);
  });

  it("shows the favourites and the active slot as chips", () => {
    const s = setActiveHandoffProfile(defaultHandoffProfileStore(), "p4");
    expect(handoffProfileChips(s).map((c) => `${c.id}${c.active ? "*" : ""}${c.favorite ? "+" : ""}`)).toEqual(["default+", "p2+", "p4*", "p5+"]);
  });

  it.each([
    ["imports into the first unedited slot and makes it active", defaultHandoffProfileStore(), "p2", "p2", true],
    ["keeps a slot the user chose", setActiveHandoffProfile(defaultHandoffProfileStore(), "p3"), "p2", "p3", true],
    ["skips edited slots", editHandoffProfile(defaultHandoffProfileStore(), "p2", { name: "Mine" }), "p3", "p3", true],
  ])("legacy import %s", (_what, store, slot, active, imported) => {
    const next = importLegacyHandoffTemplate(store, "  Old\r\ntemplate  ");
    expect(next.profiles.find((p) => p.id === slot)).toMatchObject({ name: "Saved template", instructions: "Old\ntemplate" });
    expect(next.activeId).toBe(active);
    expect(next.legacyImported).toBe(imported);
    expect(importLegacyHandoffTemplate(next, "other")).toBe(next);
  });

  it("reads storage events about its key or a clear", () => {
    expect([HANDOFF_PROFILES_KEY, null, "other"].map((key) => isHandoffProfilesStorageEvent({ key }))).toEqual([true, true, false]);
  });
});
