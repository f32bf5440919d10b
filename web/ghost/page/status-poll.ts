// The showcase and sandbox status poll: GET /background/status for the
// mode's context gauge every 3 s while the page is shown (the live poll
// carries the gauge in live mode). The request record goes into proofs.
import { useEffect, useRef, useState } from "preact/hooks";
import { API_BASE, backgroundStatusPath, getBackgroundStatus, SERVICE } from "../../runtime/index";
import { objectOrNull, type JsonObject as Json } from "../../runtime/json";
import type { ProofRequest } from "../../modules/ghost-surface-state/index";

export const STATUS_POLL_MS = 3000;

export interface StatusPollState {
  snapshot: Json | null;
  error: string;
  fetch: { error: string; status: number; fetchedAt: string; request: ProofRequest } | null;
}

const EMPTY: StatusPollState = { snapshot: null, error: "", fetch: null };

export function statusRequest(mode: string, nowMs: number): { path: string; init: RequestInit; record: ProofRequest } {
  const headers = { "X-Vexa-Mode": mode, "Cache-Control": "no-cache", Pragma: "no-cache" };
  const path = backgroundStatusPath({ mode, nowMs });
  const url = `${API_BASE}${path}`;
  return {
    path,
    init: { method: "GET", headers, cache: "no-store" },
    record: { mode, method: "GET", url, endpoint: "/background/status", query: { mode, _vexa_ctx_ts: "present" }, headers, cache: "no-store" },
  };
}

async function pollOnce(mode: string): Promise<StatusPollState> {
  const nowMs = Date.now();
  const { init, record } = statusRequest(mode, nowMs);
  const fetchedAt = new Date().toISOString();
  try {
    const answer = await getBackgroundStatus(SERVICE, init, { mode, nowMs });
    if (!answer.ok) {
      const error = answer.status === 0 ? answer.error || "background status unavailable" : `background status ${answer.status}`;
      return { snapshot: null, error, fetch: { error, status: answer.status, fetchedAt, request: record } };
    }
    const gauge = objectOrNull(objectOrNull(answer.value)?.context_gauge);
    const error = gauge ? "" : "context gauge snapshot unavailable";
    return { snapshot: gauge, error, fetch: { error, status: answer.status, fetchedAt, request: record } };
  } catch (e) {
    const error = e instanceof Error && e.message ? e.message : "background status unavailable";
    return { snapshot: null, error, fetch: { error, status: 0, fetchedAt, request: record } };
  }
}

// Off in live mode and while hidden; answers of a stopped poll are dropped.
export function useDemoStatusPoll(mode: string, active: boolean): StatusPollState {
  const [state, setState] = useState<StatusPollState>(EMPTY);
  const generation = useRef(0);
  useEffect(() => {
    const run = ++generation.current;
    if (!active || mode === "live") return undefined;
    const tick = () => {
      void pollOnce(mode).then((next) => {
        if (generation.current === run) setState(next);
      });
    };
    tick();
    const timer = setInterval(tick, STATUS_POLL_MS);
    return () => {
      generation.current++;
      clearInterval(timer);
    };
  }, [mode, active]);
  useEffect(() => {
    if (mode === "live") setState(EMPTY);
  }, [mode]);
  return state;
}
