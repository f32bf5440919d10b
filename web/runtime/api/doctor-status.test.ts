import { describe, expect, it } from "vitest";
import { apiClient, type FetchFn } from "./client";
import { fetchDoctorStatus } from "./doctor-status";

const BASE = "http://127.0.0.1:43117";
const moment = { mode: "showcase", nowMs: 1_700_000_000_000 };

// A fetch that records its calls and answers with `answer`.
function recording(answer: (init: RequestInit | undefined) => Promise<Response>) {
  const calls: { url: string; init: RequestInit | undefined }[] = [];
  const fetchFn: FetchFn = (input, init) => {
    calls.push({ url: String(input), init });
    return answer(init);
  };
  return { calls, fetchFn };
}

describe("the doctor's status read", () => {
  it("sends the stamped read for the mode and keeps the request it made", async () => {
    const { calls, fetchFn } = recording(async () => new Response(JSON.stringify({ mode: "showcase" }), { status: 200 }));
    const probe = await fetchDoctorStatus(apiClient(BASE, fetchFn), moment);
    const url = `${BASE}/background/status?mode=showcase&_vexa_doctor_ts=1700000000000`;
    expect(calls).toHaveLength(1);
    expect(calls[0].url).toBe(url);
    expect(calls[0].init).toMatchObject({ cache: "no-store", headers: { "X-Vexa-Mode": "showcase", "Cache-Control": "no-cache", Pragma: "no-cache" } });
    expect(probe).toMatchObject({ ok: true, statusCode: 200, payload: { mode: "showcase" }, parseError: "", error: "", url });
    expect(probe.request).toMatchObject({ apiBase: BASE, endpoint: "/background/status", url, query: { mode: "showcase", _vexa_doctor_ts: "present" } });
  });

  it.each([
    [
      "a failing status with a text body",
      async () => new Response("down", { status: 503, statusText: "Service Unavailable" }),
      { ok: false, statusCode: 503, statusText: "Service Unavailable", parseError: "status response is not JSON", error: "" },
    ],
    ["an empty body", async () => new Response("", { status: 200 }), { ok: true, statusCode: 200, payload: null, parseError: "", error: "" }],
    ["a refused connection", async () => Promise.reject(new TypeError("connection refused")), { ok: false, statusCode: null, error: "connection refused" }],
    ["a throw without a message", async () => Promise.reject(new Error("")), { ok: false, statusCode: null, error: "doctor status request failed" }],
  ])("keeps %s as the proof reports it", async (_name, answer, expected) => {
    const { fetchFn } = recording(answer);
    expect(await fetchDoctorStatus(apiClient(BASE, fetchFn), moment)).toMatchObject(expected);
  });

  it("gives up on a read that does not answer in time", async () => {
    const { fetchFn } = recording(
      (init) => new Promise((_resolve, reject) => init?.signal?.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError")))),
    );
    expect(await fetchDoctorStatus(apiClient(BASE, fetchFn), moment, 1)).toMatchObject({ ok: false, error: "doctor status request timed out" });
  });

  it("sends nothing without a base", async () => {
    const { calls, fetchFn } = recording(async () => new Response("{}"));
    const probe = await fetchDoctorStatus(apiClient("", fetchFn), moment);
    expect(calls).toEqual([]);
    expect(probe).toMatchObject({ ok: false, error: "doctor api base unavailable", url: "" });
  });
});
