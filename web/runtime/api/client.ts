// The page side of the service: a client record (base URL and the fetch
// function) and the one way a request is sent and its answer read. Free of
// side effects, so pure modules may import this file alone. The token,
// mode and build headers are stamped by the page runtime's fetch bridge on
// every request to the backend's origin, so a call sets a header itself only
// where it must differ (an explicit mode wins over the stored one).
import { objectOrNull } from "../json";

export type FetchFn = (input: RequestInfo | URL, init?: RequestInit) => Promise<Response>;

export interface ApiClient {
  readonly base: string;
  // Absent: the global fetch, read per call, so the bridge (or a test's stub)
  // installed after this record was made is the one used.
  readonly fetchFn?: FetchFn;
}

// One answer shape for every route call. status 0: nothing came back (the
// service is unreachable) and error is the transport's own message. Otherwise
// error is the service's `detail` text when its failure body names one, and
// body the failure's JSON for callers that read more of it (a structured
// detail, the current record of a conflict); callers build their fixed
// message from the status. notJson marks a 2xx whose body was not JSON (its
// value is null), for readers that count that as a failure of its own.
export type ApiAnswer<T> = { ok: true; status: number; value: T; notJson?: true } | { ok: false; status: number; error: string | null; body?: unknown };

export function apiClient(base: string, fetchFn?: FetchFn): ApiClient {
  return fetchFn === undefined ? { base } : { base, fetchFn };
}

// The raw exchange, for callers that read status or headers themselves.
// `init` is passed on only when given, so a stub sees the call as written.
export function send(client: ApiClient, path: string, init?: RequestInit): Promise<Response> {
  const fetchFn = fetchOf(client);
  const url = `${client.base}${path}`;
  return init === undefined ? fetchFn(url) : fetchFn(url, init);
}

function fetchOf(client: ApiClient): FetchFn {
  return client.fetchFn ?? ((input, options) => globalThis.fetch(input, options));
}

// The same client, telling each request's URL before it goes, for a caller
// that keeps the URL beside the answer.
export function watchedClient(client: ApiClient, seen: (url: string) => void): ApiClient {
  const fetchFn = fetchOf(client);
  return apiClient(client.base, (input, init) => {
    seen(String(input));
    return fetchFn(input, init);
  });
}

export function jsonInit(method: "POST" | "PUT" | "PATCH" | "DELETE", body: unknown, headers: Record<string, string> = {}): RequestInit {
  return { method, headers: { "Content-Type": "application/json", ...headers }, body: JSON.stringify(body) };
}

// The body as JSON; undefined when it is not JSON (or empty).
async function jsonBody(response: Response): Promise<unknown> {
  try {
    return await response.json();
  } catch {
    return undefined;
  }
}

// The error rule: the status decides. A thrown fetch is status 0
// (requestJson); a non-2xx answer is a failure with the body's detail; a 2xx
// answer succeeds, its value null (and notJson set) when the body is not JSON.
export async function readAnswer(response: Response): Promise<ApiAnswer<unknown>> {
  const read = await jsonBody(response);
  if (response.ok)
    return read === undefined ? { ok: true, status: response.status, value: null, notJson: true } : { ok: true, status: response.status, value: read };
  const body = read === undefined ? null : read;
  const detail = objectOrNull(body)?.detail;
  return { ok: false, status: response.status, error: typeof detail === "string" && detail !== "" ? detail : null, body };
}

export async function requestJson(client: ApiClient, path: string, init?: RequestInit): Promise<ApiAnswer<unknown>> {
  let response: Response;
  try {
    response = await send(client, path, init);
  } catch (e) {
    return { ok: false, status: 0, error: e instanceof Error ? e.message : null };
  }
  return readAnswer(response);
}

// A JSON record posted, with any header the call must set itself.
export function postJson(client: ApiClient, path: string, body: unknown, headers?: Record<string, string>): Promise<ApiAnswer<unknown>> {
  return requestJson(client, path, jsonInit("POST", body, headers));
}

// For callers whose failures are exceptions: an answer where nothing came
// back throws the transport's message; any other answer is passed on.
export function reached<T>(answer: ApiAnswer<T>): ApiAnswer<T> {
  if (!answer.ok && answer.status === 0) throw new Error(answer.error ?? "");
  return answer;
}

// The JSON that came back, a success's value or a failure's body, for the
// routes whose failures say as much as their successes ({ok: false, reason}).
export function answerBody(answer: ApiAnswer<unknown>): unknown {
  return answer.ok ? answer.value : answer.body;
}

type Failure = { status: number; error: string | null };

// "<fallback> (<status>)", or the transport's message when nothing came back.
export function statusText(answer: Failure, fallback: string): string {
  return answer.status === 0 && answer.error ? answer.error : `${fallback} (${answer.status})`;
}

// The service's detail or the transport's message when known, else statusText.
export function failureText(answer: Failure, fallback: string): string {
  return answer.error ?? statusText(answer, fallback);
}
