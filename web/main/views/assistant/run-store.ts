// The assistant view's runs: one record per app mode that outlives the view
// (leaving and coming back shows the same prompt and answer), and the run
// bookkeeping of a mounted view: one active run, Stop, late answers dropped.
import { type ApiClient, askAssistant, refineAssistant } from "../../../runtime/index";
import {
  AssistantRequestError,
  DRAFT_EMPTY_TEXT,
  assistantReply,
  cancelledAnswerRecord,
  draftAnswerRecord,
  hasAnswerText,
  localDraftPacket,
  refineFallbackRecord,
  stages,
  type AssistantAnswer,
  type DraftSelection,
  type Lane,
  type PendingStage,
  type StageStates,
  type Json,
} from "../../../modules/assistant-project-scope/index";
import { withRecentPrompt } from "./shorten";

export interface AssistantRunState {
  prompt: string;
  activeIntent: string;
  answerState: AssistantAnswer | null;
  error: string;
  recentPrompts: string[];
  pending: boolean;
}

const INITIAL: AssistantRunState = Object.freeze({ prompt: "", activeIntent: "", answerState: null, error: "", recentPrompts: [], pending: false });

type RunMode = "live" | "showcase" | "sandbox";
const runMode = (mode: string): RunMode => (mode === "showcase" || mode === "sandbox" ? mode : "live");

export interface RunStore {
  get(mode: string): AssistantRunState;
  update(mode: string, patch: Partial<AssistantRunState>): void;
  subscribe(listener: () => void): () => void;
}

export function createRunStore(): RunStore {
  const records: Record<RunMode, AssistantRunState> = { live: INITIAL, showcase: INITIAL, sandbox: INITIAL };
  const listeners = new Set<() => void>();
  return {
    get: (mode) => records[runMode(mode)],
    update(mode, patch) {
      const key = runMode(mode);
      records[key] = { ...records[key], ...patch };
      for (const l of [...listeners]) l();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

// The main window's one store, alive as long as the page.
export const assistantRuns: RunStore = createRunStore();

let runCounter = 0;
export function nextRunId(now: number = Date.now()): string {
  runCounter += 1;
  return `assistant-run-${now}-${runCounter}`;
}

export interface SendInputs {
  prompt: string;
  intent: string;
  lane: Lane;
  laneLabel: string;
  request: Json;
  selection: DraftSelection;
}

export interface StageView {
  marker?: PendingStage;
  states?: StageStates | null;
}

export interface RunControllerOptions {
  store: RunStore;
  mode: string;
  client: ApiClient;
  errorText(detail: unknown): string;
  onStages(view: StageView): void;
  onAnswered(): void;
}

export interface RunController {
  send(s: SendInputs): Promise<void>;
  stop(c: { intent: string; prompt: string; lane: Lane; laneLabel: string; selection: DraftSelection }): void;
  teardown(): void;
}

export function createRunController(o: RunControllerOptions): RunController {
  let active = "";
  const cancelled = new Set<string>();
  let abort: AbortController | null = null;
  let current: SendInputs | null = null;
  const isCurrent = (id: string) => id === active && !cancelled.has(id);
  const patch = (p: Partial<AssistantRunState>) => o.store.update(o.mode, p);

  const cancel = (id: string, c: { intent: string; prompt: string; lane: Lane; laneLabel: string; selection: DraftSelection }) => {
    abort?.abort();
    cancelled.add(id);
    o.onStages({ marker: "", states: stages("cancelled", "skipped", "cancelled") });
    patch({
      answerState: cancelledAnswerRecord({ ...c.selection, lane: c.lane, laneLabel: c.laneLabel, intent: c.intent, prompt: c.prompt, mode: o.mode }),
      pending: false,
    });
  };

  const succeed = (s: SendInputs, answer: AssistantAnswer) => {
    const prompt = s.prompt.trim();
    patch({
      answerState: answer,
      activeIntent: typeof answer.intent === "string" && answer.intent !== "" ? answer.intent : s.intent,
      prompt,
      recentPrompts: withRecentPrompt(o.store.get(o.mode).recentPrompts, prompt),
    });
    o.onAnswered();
  };

  async function send(s: SendInputs): Promise<void> {
    if (s.prompt.trim() === "" || o.store.get(o.mode).pending) return;
    const id = nextRunId();
    active = id;
    current = s;
    abort?.abort();
    const controller = new AbortController();
    abort = controller;
    const twoStep = s.lane === "draft_then_refine";
    o.onStages(twoStep ? { marker: "local_draft", states: stages("running", "pending", "pending") } : { marker: "", states: null });
    patch({ pending: true, error: "" });
    let draftShown: AssistantAnswer | null = null;
    const { signal } = controller;
    const ask = (query: Json) => assistantReply(askAssistant(o.client, o.mode, query, signal), undefined, signal);
    try {
      if (!twoStep) {
        const answer = await ask(s.request);
        if (!isCurrent(id)) return;
        succeed(s, answer);
      } else {
        const draft = await ask({ ...s.request, routing_policy: "local_only", runtime_class: "local" });
        if (!isCurrent(id)) return;
        if (!hasAnswerText(draft)) throw new AssistantRequestError(DRAFT_EMPTY_TEXT);
        draftShown = draftAnswerRecord(draft, s.selection);
        patch({ answerState: draftShown });
        o.onStages({ marker: "cloud_refine", states: stages("complete", "running", "pending") });
        const refine = refineAssistant(o.client, o.mode, { ...s.request, local_draft: localDraftPacket(draft, s.selection) }, signal);
        const refined = await assistantReply(refine, undefined, signal);
        if (!isCurrent(id)) return;
        o.onStages({
          marker: "cloud_refine",
          states: refined.partial === true ? stages("complete", "failed", "fallback") : stages("complete", "complete", "complete"),
        });
        succeed(s, refined);
      }
    } catch (e) {
      if (!isCurrent(id)) return;
      const failure = e instanceof AssistantRequestError ? e : new AssistantRequestError(e instanceof Error ? e.message : String(e));
      if (failure.aborted) {
        cancel(id, { intent: s.intent || "custom", prompt: s.prompt, lane: s.lane, laneLabel: s.laneLabel, selection: s.selection });
        return;
      }
      const message = o.errorText(failure.detail);
      if (twoStep) {
        o.onStages({ marker: "", states: draftShown ? stages("complete", "failed", "fallback") : stages("failed", "skipped", "failed") });
        if (draftShown) patch({ answerState: refineFallbackRecord(draftShown, message, s.selection) });
      }
      patch({ error: message });
    } finally {
      if (isCurrent(id)) {
        o.onStages({ marker: "" });
        patch({ pending: false });
      }
    }
  }

  return {
    send,
    stop(c) {
      if (active === "" || cancelled.has(active) || !o.store.get(o.mode).pending) return;
      cancel(active, c);
    },
    teardown() {
      abort?.abort();
      if (active !== "") cancelled.add(active);
      if (current && o.store.get(o.mode).pending) patch({ pending: false });
    },
  };
}
