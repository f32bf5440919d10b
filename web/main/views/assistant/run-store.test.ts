import { describe, expect, it } from "vitest";
import { AssistantRequestError, assistantErrorText, type DraftSelection } from "../../../modules/assistant-project-scope/index";
import { createRunController, createRunStore, nextRunId, type StageView } from "./run-store";
import { fakeService } from "../../../tests/unit-support/fake-service";

type Json = Record<string, unknown>;
const sel: DraftSelection = { runtimeType: "ollama", localModel: "llama3", localBaseUrl: "http://127.0.0.1:11434", provider: "openai", model: "gpt-6.1-sol" };

// A fake service: each call waits until the test answers it.
function heldService() {
  const calls: { path: string; body: Json; signal: AbortSignal; resolve(v: Json): void; reject(e: unknown): void }[] = [];
  const { client } = fakeService(
    ({ path, body, signal }) =>
      new Promise((resolve, reject) => {
        calls.push({ path, body: body as Json, signal: signal as AbortSignal, resolve: (v) => resolve({ status: 200, body: v }), reject });
        signal?.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError")));
      }),
  );
  return { calls, client };
}

function setup(mode = "live") {
  const store = createRunStore();
  const service = heldService();
  const views: StageView[] = [];
  let answered = 0;
  const run = createRunController({
    store,
    mode,
    client: service.client,
    errorText: (d) => assistantErrorText(d, "openai", null),
    onStages: (v) => views.push(v),
    onAnswered: () => void (answered += 1),
  });
  const lastStates = () => [...views].reverse().find((v) => v.states !== undefined)?.states ?? null;
  return { store, service, run, lastStates, answered: () => answered, state: () => store.get(mode) };
}

const send = (lane: "cloud_only" | "local_only" | "draft_then_refine", prompt = "  why  is it hot? ") => ({
  prompt,
  intent: "",
  lane,
  laneLabel: lane,
  request: { routing_policy: lane, runtime_class: lane === "local_only" ? "local" : "cloud", prompt: prompt.trim() },
  selection: sel,
});
const tick = () => new Promise((r) => setTimeout(r, 0));

describe("run ids", () => {
  it("grow by one per run", () => {
    const a = nextRunId(5);
    const b = nextRunId(5);
    expect(a).toMatch(/^assistant-run-5-\d+$/);
    expect(Number(b.split("-").at(-1))).toBe(Number(a.split("-").at(-1)) + 1);
  });
});

describe("single-lane run", () => {
  it("stores the answer, intent and a collapsed recent prompt", async () => {
    const t = setup();
    const done = t.run.send({ ...send("cloud_only"), intent: "explain-view" });
    expect(t.state().pending).toBe(true);
    t.service.calls[0].resolve({ answer: "hot", mode: "live" });
    await done;
    expect(t.state()).toMatchObject({ pending: false, prompt: "why  is it hot?", activeIntent: "explain-view", recentPrompts: ["why is it hot?"], error: "" });
    expect(t.state().answerState).toEqual({ answer: "hot", mode: "live" });
    expect(t.answered()).toBe(1);
  });

  it("refuses an empty prompt and a second send while pending", async () => {
    const t = setup();
    await t.run.send(send("cloud_only", "   "));
    expect(t.service.calls).toHaveLength(0);
    void t.run.send(send("cloud_only"));
    void t.run.send(send("cloud_only", "again"));
    expect(t.service.calls).toHaveLength(1);
  });

  it("keeps the previous answer and shows a redacted failure", async () => {
    const t = setup();
    const first = t.run.send(send("cloud_only"));
    t.service.calls[0].resolve({ answer: "old" });
    await first;
    const second = t.run.send(send("cloud_only", "next"));
    t.service.calls[1].reject(new AssistantRequestError("upstream 500: Bearer sk-live-123"));
    await second;
    expect(t.state()).toMatchObject({ error: "upstream 500: Bearer [redacted]", pending: false, answerState: { answer: "old" } });
  });

  it("keeps one record per mode", async () => {
    const t = setup("sandbox");
    const done = t.run.send(send("local_only"));
    t.service.calls[0].resolve({ answer: "sandboxed" });
    await done;
    expect(t.store.get("sandbox").answerState).toEqual({ answer: "sandboxed" });
    expect(t.store.get("live").answerState).toBeNull();
    expect(t.store.get("anything").answerState).toBeNull();
  });
});

describe("two-step run", () => {
  it("shows the draft, then stores the refined answer", async () => {
    const t = setup();
    const done = t.run.send(send("draft_then_refine"));
    expect(t.service.calls[0].body).toMatchObject({ routing_policy: "local_only", runtime_class: "local" });
    t.service.calls[0].resolve({ answer: "draft", runtime_type: "ollama", lane_path: [{ latency_ms: 40 }] });
    await tick();
    expect(t.state().answerState).toMatchObject({ final_lane: "local_draft_ready", draft_step: { ok: true, latency_ms: 40 } });
    expect(t.lastStates()).toEqual({ local_draft: "complete", cloud_refine: "running", final_answer: "pending" });
    expect(t.service.calls[1]).toMatchObject({
      path: "/assistant/query/refine",
      body: { routing_policy: "draft_then_refine", local_draft: { answer: "draft" } },
    });
    t.service.calls[1].resolve({ answer: "refined", final_lane: "cloud_refine" });
    await done;
    expect(t.state().answerState).toMatchObject({ answer: "refined" });
    expect(t.lastStates()).toEqual({ local_draft: "complete", cloud_refine: "complete", final_answer: "complete" });
  });

  it("ends an empty draft without a refine", async () => {
    const t = setup();
    const done = t.run.send(send("draft_then_refine"));
    t.service.calls[0].resolve({ answer: "  " });
    await done;
    expect(t.service.calls).toHaveLength(1);
    expect(t.state().error).toBe("Local draft failed or returned an empty response. Cloud refine was not started.");
    expect(t.lastStates()).toEqual({ local_draft: "failed", cloud_refine: "skipped", final_answer: "failed" });
  });

  it("stores a partial refine as a success", async () => {
    const t = setup();
    const done = t.run.send(send("draft_then_refine"));
    t.service.calls[0].resolve({ answer: "draft" });
    await tick();
    t.service.calls[1].resolve({ answer: "draft", partial: true, refine_error: "no key" });
    await done;
    expect(t.state()).toMatchObject({ error: "", answerState: { partial: true, refine_error: "no key" } });
    expect(t.lastStates()).toEqual({ local_draft: "complete", cloud_refine: "failed", final_answer: "fallback" });
  });

  it("keeps the draft when the refine fails at the network level", async () => {
    const t = setup();
    const done = t.run.send(send("draft_then_refine"));
    t.service.calls[0].resolve({ answer: "draft" });
    await tick();
    t.service.calls[1].reject(new TypeError("Failed to fetch"));
    await done;
    expect(t.state().answerState).toMatchObject({ answer: "draft", partial: true, final_lane: "local_draft_only", refine_error: "Failed to fetch" });
    expect(t.state().error).toBe("Failed to fetch");
  });
});

describe("stop and teardown", () => {
  it("Stop during the draft shows the cancelled record and drops the late draft", async () => {
    const t = setup();
    const done = t.run.send(send("draft_then_refine"));
    t.run.stop({ intent: "custom", prompt: "typed", lane: "draft_then_refine", laneLabel: "Local Draft -> Cloud Refine", selection: sel });
    expect(t.service.calls[0].signal.aborted).toBe(true);
    await done;
    expect(t.service.calls).toHaveLength(1);
    expect(t.state()).toMatchObject({ pending: false, answerState: { answer: "Run cancelled.", cancelled: true, prompt: "typed", final_lane: "cancelled" } });
    expect(t.lastStates()).toEqual({ local_draft: "cancelled", cloud_refine: "skipped", final_answer: "cancelled" });
    t.service.calls[0].resolve({ answer: "late draft" });
    await tick();
    expect(t.state().answerState).toMatchObject({ answer: "Run cancelled." });
  });

  it("teardown drops the answer without writing a cancelled one", async () => {
    const t = setup();
    const done = t.run.send(send("cloud_only"));
    t.run.teardown();
    await done;
    expect(t.state()).toMatchObject({ pending: false, answerState: null, error: "" });
  });

  it("a new run's answer wins over an old one arriving late", async () => {
    const t = setup();
    const first = t.run.send(send("cloud_only", "first"));
    t.service.calls[0].resolve({ answer: "first" });
    await first;
    const second = t.run.send(send("cloud_only", "second"));
    t.service.calls[1].resolve({ answer: "second" });
    await second;
    expect(t.state().recentPrompts).toEqual(["second", "first"]);
  });
});
