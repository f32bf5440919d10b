import { describe, expect, it } from "vitest";
import { askHandoffFeedback, askHandoffPhaseOf, phaseOf, runAskHandoff, type AskHandoffPhase, type HandoffClock } from "./handoff-flow";

describe("answer to phase", () => {
  it.each([
    ["pasted", "", 300, "inserted", "", true],
    ["pasted", "payload_present", 300, "inserted", "payload_present", true],
    ["failed", "draft_preserved", 300, "draft_preserved", "draft_preserved", true],
    ["failed", "", 300, "manual", "failed", true],
    ["failed", "composer_not_found", 300, "manual", "composer_not_found", true],
    ["claimed", "", 300, "inserting", "", false],
    ["registered", "", 300, "requested", "", false],
    ["registered", "", 20_001, "manual", "no_extension_answer", true],
    ["unreachable", "", 20_001, "manual", "not_confirmed", true],
    ["claimed", "", 42_001, "manual", "not_confirmed", true],
  ])("%s/%s after %d ms", (state, detail, elapsedMs, phase, reason, done) => {
    expect(askHandoffPhaseOf({ state, detail, elapsedMs })).toEqual({ phase, reason, done });
  });
});

describe("feedback texts", () => {
  it.each([
    [phaseOf("copied"), "ask", "COPIED · UNIVERSAL", "Requesting insertion · not sent"],
    [phaseOf("inserting"), "ask", "INSERTING…", "Page is pasting · not sent"],
    [phaseOf("inserted"), "ask", "INSERTED · VERIFIED", "In the composer · review, then send"],
    [phaseOf("inserted", "payload_present"), "ask", "IN COMPOSER · VERIFIED", "Already there, not pasted twice · review, then send"],
    [phaseOf("manual", "no_extension_answer"), "ask", "NOT CONFIRMED", "Request copied · No page answer yet · check the chat before pasting"],
    [phaseOf("manual", "registration_rejected"), "ask", "NOT CONFIRMED", "Request copied · Vexa refused the insert request · paste manually"],
    [phaseOf("manual", "odd_reason"), "ask", "NOT CONFIRMED", "Request copied · odd reason · paste manually"],
    [phaseOf("manual", "clipboard_changed"), "copy_open", "NOT CONFIRMED", "Clipboard changed · nothing pasted · copy the handoff again"],
    [phaseOf("requested"), "copy_open", "NEW CHAT OPEN", "Waiting for the page to paste your clipboard · not sent"],
    [phaseOf("open_failed"), "copy_open", "OPEN FAILED · CLIPBOARD KEPT", ""],
    [phaseOf("manual", "receipt_unavailable"), "copy_open", "NOT CONFIRMED", "Chat opened · No insertion receipt · check the composer, clipboard kept"],
  ] as const)("%j in %s", (phase, flow, message, detail) => {
    expect(askHandoffFeedback(phase, { profileName: "Universal", flow })).toMatchObject({ message, detail });
  });
});

// The backend as a script of answers by time since registration, on a clock
// that only moves when the run sleeps.
function scripted(register: number, states: [number, string, string][]) {
  let now = 0;
  const calls: string[] = [];
  const clock: HandoffClock = {
    now: () => now,
    sleep: async (ms) => {
      now += ms;
    },
  };
  const fetchImpl = (async (url: string) => {
    calls.push(String(url));
    if (String(url).endsWith("/ghost/ask-handoff")) return new Response("{}", { status: register });
    const current = [...states].reverse().find(([at]) => now >= at);
    if (!current) return new Response("no", { status: 500 });
    return new Response(JSON.stringify({ state: current[1], detail: current[2] }), { status: 200 });
  }) as typeof fetch;
  return { clock, fetchImpl, calls, at: () => now };
}

async function run(register: number, states: [number, string, string][], extra: Partial<Parameters<typeof runAskHandoff>[0]> = {}) {
  const s = scripted(register, states);
  const phases: AskHandoffPhase[] = [];
  const final = await runAskHandoff({
    apiBase: "http://127.0.0.1:1",
    text: "t",
    pageId: "p",
    nonce: "n".repeat(32),
    isCurrent: () => true,
    onPhase: (p) => phases.push(p),
    fetchImpl: s.fetchImpl,
    clock: s.clock,
    ...extra,
  });
  return { final, phases: phases.map((p) => `${p.phase}${p.reason ? `:${p.reason}` : ""}`), calls: s.calls, at: s.at() };
}

describe("the insertion run", () => {
  it("claimed at 300 ms and pasted at 900 ms", async () => {
    const r = await run(200, [
      [0, "registered", ""],
      [300, "claimed", "claimed"],
      [900, "pasted", "inserted"],
    ]);
    expect(r.phases).toEqual(["requested", "inserting", "inserted"]);
    expect(r.final?.phase).toBe("inserted");
  });

  it("a refused registration ends at once without a poll", async () => {
    const r = await run(409, []);
    expect(r.final).toEqual(phaseOf("manual", "registration_rejected"));
    expect(r.phases).toEqual(["manual:registration_rejected"]);
    expect(r.calls).toHaveLength(1);
  });

  it("a 5xx counts as registered", async () => {
    const r = await run(503, [[0, "pasted", ""]]);
    expect(r.final?.phase).toBe("inserted");
  });

  it("a silent extension gives no page answer after 20 s, and a late paste still wins", async () => {
    const r = await run(200, [
      [0, "registered", ""],
      [30_000, "pasted", ""],
    ]);
    expect(r.phases).toEqual(["requested", "manual:no_extension_answer", "inserted"]);
  });

  it("polls until 60 s when no answer comes at all", async () => {
    const r = await run(200, []);
    expect(r.phases).toEqual(["requested", "manual:not_confirmed"]);
    expect(r.final).toEqual(phaseOf("manual", "not_confirmed"));
    expect(r.at).toBeGreaterThanOrEqual(60_000);
    expect(r.at).toBeLessThan(61_000);
  });

  it("a run that is no longer current stops and reports nothing", async () => {
    let current = true;
    const r = await run(200, [[0, "registered", ""]], {
      isCurrent: () => current,
      onPhase: () => {
        current = false;
      },
    });
    expect(r.final).toBeNull();
  });

  it("Copy+Open opens after registering and reports an open failure", async () => {
    const opened = await run(200, [[0, "pasted", ""]], { registration: { target: "paste", url: "https://chatgpt.com/" }, afterRegistered: async () => false });
    expect(opened.final?.phase).toBe("open_failed");
    const refused = await run(409, [], { registration: { target: "paste", url: "https://chatgpt.com/" }, afterRegistered: async () => true });
    expect(refused.final).toEqual(phaseOf("manual", "receipt_unavailable"));
  });
});
