import { describe, expect, it } from "vitest";
import { securityClient, securityResult } from "./pin-client";

describe("security request results", () => {
  it.each([
    [200, null, { ok: true, status: "ok", message: "" }],
    [400, null, { ok: false, status: "invalid", message: "Master PIN must be exactly 4 digits." }],
    [401, {}, { ok: false, status: "unauthorized", message: "This window is not authorized to talk to Vexa's local service." }],
    [403, { detail: "" }, { ok: false, status: "incorrect", message: "Incorrect Master PIN." }],
    [409, { detail: { message: "no" } }, { ok: false, status: "not_set", message: "No Master PIN is set yet." }],
    [429, { detail: "Locked for 30 s." }, { ok: false, status: "locked", message: "Locked for 30 s." }],
    [500, "oops", { ok: false, status: "error", message: "The PIN could not be checked." }],
  ])("maps %s with body %j", (code, body, expected) => {
    expect(securityResult(code, body)).toEqual(expected);
  });
});

interface Sent {
  url: string;
  init?: RequestInit;
}

function fakeFetch(answer: (url: string) => Response | Error) {
  const sent: Sent[] = [];
  const impl = (async (url: string, init?: RequestInit) => {
    sent.push({ url, init });
    const result = answer(url);
    if (result instanceof Error) throw result;
    return result;
  }) as unknown as typeof fetch;
  return { sent, impl };
}

const json = (code: number, body: unknown) => new Response(JSON.stringify(body), { status: code });

describe("security client", () => {
  it("reads the PIN status, unknown on failure", async () => {
    const ok = securityClient("http://127.0.0.1:1", fakeFetch(() => json(200, { pin_set: 1, locked_seconds: 12.7 })).impl);
    expect(await ok.fetchPinStatus()).toEqual({ ok: true, status: "ok", pinSet: true, lockedSeconds: 12 });
    const refused = securityClient("http://127.0.0.1:1", fakeFetch(() => json(401, {})).impl);
    expect(await refused.fetchPinStatus()).toEqual({ ok: false, status: "unauthorized", pinSet: null, lockedSeconds: 0 });
    const down = securityClient("http://127.0.0.1:1", fakeFetch(() => new TypeError("Failed to fetch")).impl);
    expect(await down.fetchPinStatus()).toEqual({ ok: false, status: "offline", pinSet: null, lockedSeconds: 0 });
    expect(await down.verifyPin("1234")).toEqual({ ok: false, status: "offline", message: "Vexa's local service is not reachable." });
  });

  it("refuses a malformed new PIN without a request", async () => {
    const { sent, impl } = fakeFetch(() => json(200, {}));
    expect(await securityClient("http://b", impl).saveMasterPin("123", null, true)).toMatchObject({ status: "invalid" });
    expect(sent).toEqual([]);
  });

  it("creates the device PIN in live whatever the page's mode, and sends the current PIN only when given", async () => {
    const { sent, impl } = fakeFetch(() => json(200, {}));
    const client = securityClient("http://b", impl);
    await client.saveMasterPin("1234", null, true);
    await client.saveMasterPin("5678", "1234", false);
    expect(sent[0].url).toBe("http://b/security/pin");
    expect(sent[0].init?.headers).toEqual({ "Content-Type": "application/json", "X-Vexa-Mode": "live" });
    expect(JSON.parse(String(sent[0].init?.body))).toEqual({ pin: "1234" });
    expect(sent[1].init?.headers).toEqual({ "Content-Type": "application/json" });
    expect(JSON.parse(String(sent[1].init?.body))).toEqual({ pin: "5678", current_pin: "1234" });
  });

  it("sends the kill switch with the PIN that guards it", async () => {
    const { sent, impl } = fakeFetch(() => json(200, {}));
    const client = securityClient("http://b", impl);
    await client.setKillSwitch(false, "4321");
    await client.setKillSwitch(true, null);
    expect(sent.map((s) => [s.url, JSON.parse(String(s.init?.body))])).toEqual([
      ["http://b/settings", { kill_switch_active: false, pin: "4321" }],
      ["http://b/settings", { kill_switch_active: true }],
    ]);
  });

  it.each([
    [200, null],
    [409, null],
    [403, { ok: false, status: "incorrect", message: "Incorrect Master PIN." }],
  ])("lets an action go on after a verify answered %s: %j", async (code, expected) => {
    const client = securityClient("http://b", fakeFetch(() => json(code, {})).impl);
    expect(await client.verifyPinForAction("1234")).toEqual(expected);
  });
});
