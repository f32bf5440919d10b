import { describe, expect, it } from "vitest";
import {
  LANES_KEY,
  LANES_LOCK,
  LANES_V1_KEY,
  createExecutionLaneStore,
  defaultLaneStore,
  updateLane,
  type LaneLocks,
  type LaneStorage,
  type LaneStore,
} from "./index";

const NOW = 1_800_000_000_000;

// Local storage shared by several "windows"; a key can be made to refuse writes.
class FakeStorage implements LaneStorage {
  items = new Map<string, string>();
  refuse = false;
  writes = 0;
  getItem(key: string): string | null {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string): void {
    if (this.refuse) throw new Error("QuotaExceededError");
    this.writes += 1;
    this.items.set(key, value);
  }
}

// A lock manager that grants one holder at a time, in request order, and
// records what it granted.
class FakeLocks implements LaneLocks {
  granted: string[] = [];
  private tail: Promise<unknown> = Promise.resolve();
  held = false;
  request(name: string, callback: () => Promise<unknown>): Promise<unknown> {
    const run = this.tail.then(async () => {
      this.granted.push(name);
      this.held = true;
      try {
        return await callback();
      } finally {
        this.held = false;
      }
    });
    this.tail = run.catch(() => undefined);
    return run;
  }
}

function windowOn(storage: FakeStorage, locks: LaneLocks | null = new FakeLocks()) {
  return createExecutionLaneStore({ storage, locks, now: () => NOW });
}

const rename = (name: string) => (s: LaneStore) => updateLane(s, "lane-codex", { name }, NOW);
const codexName = (s: LaneStore) => s.lanes.find((l) => l.id === "lane-codex")?.name;

describe("execution lane store", () => {
  it("writes a change under the lanes lock and reads it back in a new window", async () => {
    const storage = new FakeStorage();
    const locks = new FakeLocks();
    let heldDuringChange = false;
    const store = windowOn(storage, locks);
    const written = await store.update((s) => {
      heldDuringChange = locks.held;
      return rename("Mine")(s);
    });
    expect([written, heldDuringChange, locks.granted]).toEqual([true, true, [LANES_LOCK]]);
    expect(codexName(windowOn(storage).state().lanes)).toBe("Mine");
  });

  it("answers null and writes nothing when the change gives the same lanes", async () => {
    const storage = new FakeStorage();
    const store = windowOn(storage);
    expect(await store.update((s) => s)).toBeNull();
    expect(storage.writes).toBe(0);
  });

  it("applies two windows' changes one after the other, each over the other's", async () => {
    const storage = new FakeStorage();
    const locks = new FakeLocks();
    const a = windowOn(storage, locks);
    const b = windowOn(storage, locks);
    await Promise.all([
      a.update((s) => updateLane(s, "lane-codex", { branch: "from-a" }, NOW)),
      b.update((s) => updateLane(s, "lane-hermes", { branch: "from-b" }, NOW)),
    ]);
    const stored = JSON.parse(storage.getItem(LANES_KEY)!) as LaneStore;
    expect(stored.lanes.filter((l) => l.branch).map((l) => [l.id, l.branch])).toEqual([
      ["lane-codex", "from-a"],
      ["lane-hermes", "from-b"],
    ]);
  });

  it("works without a lock manager, and when the lock manager refuses", async () => {
    const storage = new FakeStorage();
    expect(await windowOn(storage, null).update(rename("Direct"))).toBe(true);
    const refusing: LaneLocks = { request: () => Promise.reject(new Error("SecurityError")) };
    expect(await windowOn(storage, refusing).update(rename("Again"))).toBe(true);
    expect(codexName(JSON.parse(storage.getItem(LANES_KEY)!))).toBe("Again");
  });

  it("keeps an unwritable change pending, then sets it aside as a draft when another window saves", async () => {
    const storage = new FakeStorage();
    const a = windowOn(storage);
    const b = windowOn(storage);
    storage.refuse = true;
    expect(await a.update(rename("Unsaved"))).toBe(false);
    expect([a.state().pending, codexName(a.state().lanes)]).toEqual([true, "Unsaved"]);
    storage.refuse = false;
    await b.update(rename("Saved elsewhere"));
    a.refresh();
    const s = a.state();
    expect([s.pending, codexName(s.lanes), s.drafts.length]).toEqual([false, "Saved elsewhere", 1]);
    expect(s.drafts[0]).toMatchObject({ id: `lanes-draft-${NOW}-1`, reason: "another_window_saved" });
    expect(codexName(JSON.parse(s.drafts[0].text))).toBe("Unsaved");
    a.dismissDraft(s.drafts[0].id);
    expect(a.state().drafts).toEqual([]);
  });

  it("migrates the older key into the current one, unless the current one already holds lanes", () => {
    const storage = new FakeStorage();
    storage.items.set(LANES_V1_KEY, JSON.stringify({ version: 1, overrides: { "lane-codex": { status: "RETURNED" } } }));
    const migrated = windowOn(storage).state().lanes;
    expect(migrated.lanes.find((l) => l.id === "lane-codex")?.status).toBe("RETURNED");
    expect(JSON.parse(storage.getItem(LANES_KEY)!)).toEqual(migrated);

    const current = new FakeStorage();
    current.items.set(LANES_KEY, JSON.stringify(updateLane(defaultLaneStore(), "lane-codex", { status: "DONE" }, NOW)));
    current.items.set(LANES_V1_KEY, storage.getItem(LANES_V1_KEY)!);
    expect(
      windowOn(current)
        .state()
        .lanes.lanes.find((l) => l.id === "lane-codex")?.status,
    ).toBe("DONE");
  });

  it.each([
    ["unreadable text", "{not json"],
    ["nothing", null],
  ])("starts from the example lanes when the current key holds %s", (_name, text) => {
    const storage = new FakeStorage();
    if (text !== null) storage.items.set(LANES_KEY, text);
    expect(windowOn(storage).state().lanes).toEqual(defaultLaneStore());
  });

  it("tells subscribers about changes adopted from another window", async () => {
    const storage = new FakeStorage();
    const a = windowOn(storage);
    const b = windowOn(storage);
    const seen: (string | undefined)[] = [];
    a.subscribe((s) => seen.push(codexName(s.lanes)));
    await b.update(rename("From B"));
    a.refresh();
    a.refresh();
    expect(seen).toEqual(["From B"]);
  });
});
