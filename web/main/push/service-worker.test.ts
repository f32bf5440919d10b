// The push worker as the browser runs it, in a stand-in worker scope: its
// pure parts and its push, message, activate and click handling.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { runInNewContext } from "node:vm";
import { describe, expect, it } from "vitest";

const WORKER = readFileSync(resolve(import.meta.dirname, "../../public/vexa-web-push-sw.js"), "utf8");

type Listener = (event: unknown) => void;

interface Shown {
  title: string;
  options: { body: string; tag: string; data: Record<string, unknown>; requireInteraction: boolean };
}

function workerScope(options: { showFails?: string; saved?: unknown; windows?: Array<{ focus?: () => Promise<void> }> } = {}) {
  const listeners = new Map<string, Listener>();
  const shown = new Map<string, Shown>();
  const store = new Map<string, string>();
  if (options.saved !== undefined) store.set("/vexa-web-push-doctor.json", JSON.stringify(options.saved));
  const opened: string[] = [];
  const scope: Record<string, unknown> = {
    addEventListener: (type: string, fn: Listener) => listeners.set(type, fn),
    skipWaiting: async () => {},
    registration: {
      showNotification: async (title: string, opts: Shown["options"]) => {
        if (options.showFails) throw new Error(options.showFails);
        shown.set(opts.tag, { title, options: opts });
      },
    },
    caches: {
      open: async () => ({
        put: async (key: string, response: Response) => store.set(key, await response.text()),
        match: async (key: string) => (store.has(key) ? new Response(store.get(key)) : undefined),
      }),
    },
    clients: {
      claim: async () => {},
      matchAll: async () => options.windows ?? [],
      openWindow: async (url: string) => opened.push(url),
    },
  };
  runInNewContext(WORKER, { self: scope, Response, JSON, Date, Object, Array, String, Promise, Error });
  async function dispatch(type: string, event: Record<string, unknown>) {
    let waited: Promise<unknown> = Promise.resolve();
    listeners.get(type)!({ ...event, waitUntil: (p: Promise<unknown>) => (waited = p) });
    await waited;
  }
  const pushText = (text: string | null) => dispatch("push", { data: text === null ? null : { text: () => text } });
  async function doctor(type = "VEXA_WEB_PUSH_DOCTOR_GET", payload?: unknown) {
    const replies: Array<Record<string, unknown>> = [];
    await dispatch("message", { data: { type, requestId: "r1", payload }, source: { postMessage: (m: Record<string, unknown>) => replies.push(m) } });
    return replies;
  }
  return { shown, store, opened, dispatch, pushText, doctor, core: scope.VexaWebPushCore as Record<string, (...a: unknown[]) => unknown> };
}

describe("push payload handling", () => {
  it("shows a push without data under the default title and tag", async () => {
    const w = workerScope();
    await w.pushText(null);
    expect([...w.shown.values()]).toEqual([
      { title: "Vexa-Monitor alert", options: { body: "", tag: "vexa-alert", data: { url: "/", severity: "", event_type: "" }, requireInteraction: false } },
    ]);
    const [reply] = await w.doctor();
    expect(reply.diagnostics).toMatchObject({ lastPayloadPresent: false, lastPayloadType: "empty", lastPayloadShape: [], lastShowOk: true });
  });

  it("shows plain text as the body and reports the parse failure", async () => {
    const w = workerScope();
    await w.pushText("budget crossed");
    expect(w.shown.get("vexa-alert")).toMatchObject({ title: "Vexa-Monitor", options: { body: "budget crossed" } });
    const [reply] = await w.doctor();
    expect(reply.diagnostics).toMatchObject({ lastPayloadType: "text", lastParseOk: false, lastShowOk: true });
    expect((reply.diagnostics as { lastParseError: string }).lastParseError).not.toBe("");
  });

  it("cuts a long title to 120 and a long message to 400 characters", async () => {
    const w = workerScope();
    await w.pushText(JSON.stringify({ title: "T".repeat(200), message: "M".repeat(1000), body: "unused" }));
    const shown = w.shown.get("vexa-alert")!;
    expect(shown.title).toHaveLength(120);
    expect(shown.options.body).toHaveLength(400);
  });

  it("reads a full vexa.alert payload, keeping critical ones on screen", async () => {
    const w = workerScope();
    await w.pushText(
      JSON.stringify({
        schema: "vexa.alert",
        version: 1,
        mode: "live",
        title: "Vexa: limit reached",
        body: "Spend reached your enforced limit.",
        severity: "ENFORCEMENT",
        event_key: "live:budget:limit",
        event_type: "global_budget_limit_reached",
        occurred_at: "2026-01-01T00:00:00",
      }),
    );
    expect(w.shown.get("live:budget:limit")).toEqual({
      title: "Vexa: limit reached",
      options: {
        body: "Spend reached your enforced limit.",
        tag: "live:budget:limit",
        data: { url: "/", severity: "enforcement", event_type: "global_budget_limit_reached" },
        requireInteraction: true,
      },
    });
    const [reply] = await w.doctor();
    expect(reply.diagnostics).toMatchObject({
      lastPayloadType: "json",
      lastParseOk: true,
      lastPayloadShape: ["body", "event_key", "event_type", "mode", "occurred_at", "schema", "severity", "title", "version"],
    });
    expect(JSON.stringify(reply.diagnostics)).not.toContain("Spend reached");
  });

  it("leaves one notification for two pushes with the same event key", async () => {
    const w = workerScope();
    await w.pushText(JSON.stringify({ event_key: "k", message: "first" }));
    await w.pushText(JSON.stringify({ event_key: "k", message: "second" }));
    expect([...w.shown.values()].map((s) => s.options.body)).toEqual(["second"]);
  });

  it.each([
    [[1, 2], ["array"]],
    [null, ["null"]],
    [42, ["number"]],
    [
      Object.fromEntries(Array.from({ length: 25 }, (_, i) => [`k${String(25 - i).padStart(2, "0")}`, i])),
      Array.from({ length: 20 }, (_, i) => `k${String(i + 6).padStart(2, "0")}`),
    ],
  ])("describes the shape of %j", (payload, shape) => {
    expect(workerScope().core.payloadShape(payload)).toEqual(shape);
  });

  it("records a failed show, saves the record, and fails the event", async () => {
    const w = workerScope({ showFails: "no permission" });
    await expect(w.pushText("{}")).rejects.toThrow("no permission");
    expect(JSON.parse(w.store.get("/vexa-web-push-doctor.json")!)).toMatchObject({
      lastShowAttempted: true,
      lastShowOk: false,
      lastShowError: "no permission",
    });
  });
});

describe("worker diagnostics", () => {
  it("reloads the saved record on activation under its own version", async () => {
    const w = workerScope({ saved: { version: "vexa-web-push-sw-v1", lastPushEventAt: "2026-01-02T00:00:00.000Z", lastPayloadType: "json" } });
    await w.dispatch("activate", {});
    const [reply] = await w.doctor();
    expect(reply).toMatchObject({ type: "VEXA_WEB_PUSH_DOCTOR_RESPONSE", requestId: "r1" });
    expect(reply.diagnostics).toMatchObject({ version: "vexa-web-push-sw-v3", lastPushEventAt: "2026-01-02T00:00:00.000Z", lastPayloadType: "json" });
  });

  it("runs the local display test with its default payload and answers with the record", async () => {
    const w = workerScope();
    const [reply] = await w.doctor("VEXA_WEB_PUSH_DOCTOR_LOCAL_DISPLAY");
    expect(w.shown.get("vexa-sw-display-doctor")?.title).toBe("Vexa SW display doctor");
    expect(reply.diagnostics).toMatchObject({ lastPayloadType: "local_doctor", lastShowOk: true });
    expect((reply.diagnostics as { lastLocalDisplayTestAt: string }).lastLocalDisplayTestAt).not.toBe("");
  });

  it("swallows a failed local display and still answers", async () => {
    const w = workerScope({ showFails: "blocked" });
    const [reply] = await w.doctor("VEXA_WEB_PUSH_DOCTOR_LOCAL_DISPLAY", { title: "mine" });
    expect(reply.diagnostics).toMatchObject({ lastShowOk: false, lastShowError: "blocked", lastPayloadShape: ["title"] });
  });
});

describe("notification clicks", () => {
  it("focuses an open window instead of opening another", async () => {
    let focused = 0;
    const w = workerScope({ windows: [{}, { focus: async () => void (focused += 1) }] });
    let closed = false;
    await w.dispatch("notificationclick", { notification: { data: { url: "/" }, close: () => (closed = true) } });
    expect([closed, focused, w.opened]).toEqual([true, 1, []]);
  });

  it("opens the app when no window is open", async () => {
    const w = workerScope();
    await w.dispatch("notificationclick", { notification: { data: null, close: () => {} } });
    expect(w.opened).toEqual(["/"]);
  });
});
