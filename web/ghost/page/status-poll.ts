// The showcase and sandbox status poll: GET /background/status for the
// mode's context gauge every 3 s while the page is shown (the live poll
// carries the gauge in live mode). The request record goes into proofs.
import { useEffect, useRef, useState } from "preact/hooks";
import { API_BASE, SERVICE, send } from "../../runtime/index";
import type { ProofRequest } from "../../modules/ghost-surface-state/index";

export const STATUS_POLL_MS = 3000;

type Json = Record<string, unknown>;

export interface StatusPollState {
  snapshot: Json | null;
  error: string;
  fetch: { error: string; status: number; fetchedAt: string; request: ProofRequest } | null;
}

const EMPTY: StatusPollState = { snapshot: null, error: "", fetch: null };

export function statusRequest(mode: string, nowMs: number): { path: string; init: RequestInit; record: ProofRequest } {
  const headers = { "X-Vexa-Mode": mode, "Cache-Control": "no-cache", Pragma: "no-cache" };
  const path = `/background/status?mode=${encodeURIComponent(mode)}&_vexa_ctx_ts=${nowMs}`;
  const url = `${API_BASE}${path}`;
  return {
    path,
    init: { method: "GET", headers, cache: "no-store" },
    record: { mode, method: "GET", url, endpoint: "/background/status", query: { mode, _vexa_ctx_ts: "present" }, headers, cache: "no-store" },
  };
}

async function pollOnce(mode: string): Promise<StatusPollState> {
  const { path, init, record } = statusRequest(mode, Date.now());
  const fetchedAt = new Date().toISOString();
  try {
    const res = await send(SERVICE, path, init);
    if (!res.ok) {
      const error = `background status ${res.status}`;
      return { snapshot: null, error, fetch: { error, status: res.status, fetchedAt, request: record } };
    }
    const body = (await res.json()) as Json;
    const gauge = body && typeof body.context_gauge === "object" && body.context_gauge !== null ? (body.context_gauge as Json) : null;
    const error = gauge ? "" : "context gauge snapshot unavailable";
    return { snapshot: gauge, error, fetch: { error, status: res.status, fetchedAt, request: record } };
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
