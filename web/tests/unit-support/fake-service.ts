// A fake of the service at the fetch level, for code that calls the routes of
// runtime/api through an injected client. Each call's path (with its query),
// method, JSON body and signal are recorded, and the test's function answers
// it: a status and a JSON body, a body that is not JSON, or an Error thrown as
// the transport would. The answer is read in microtasks only, so one tick of
// the test lets it land.
import type { ApiClient } from "../../runtime/api/client";

const BASE = "http://127.0.0.1:9";

export interface ServiceCall {
  path: string;
  method?: string;
  body?: unknown;
  signal?: AbortSignal;
}

export type FakeReply = { status: number; body?: unknown } | { status: number; notJson: string };

export interface FakeService {
  calls: ServiceCall[];
  client: ApiClient;
}

export function fakeService(answer: (call: ServiceCall) => FakeReply | Error | Promise<FakeReply>): FakeService {
  const calls: ServiceCall[] = [];
  const fetchFn = async (input: RequestInfo | URL, init?: RequestInit): Promise<Response> => {
    const call: ServiceCall = { path: String(input).slice(BASE.length), method: init?.method };
    if (typeof init?.body === "string") call.body = JSON.parse(init.body);
    if (init?.signal) call.signal = init.signal;
    calls.push(call);
    const reply = await answer(call);
    if (reply instanceof Error) throw reply;
    const json = async () => {
      if ("notJson" in reply) throw new SyntaxError(`not JSON: ${reply.notJson}`);
      if (reply.body === undefined) throw new SyntaxError("empty body");
      return reply.body;
    };
    return { ok: reply.status >= 200 && reply.status < 300, status: reply.status, json } as Response;
  };
  return { calls, client: { base: BASE, fetchFn } };
}
