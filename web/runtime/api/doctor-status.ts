// The runtime doctor's read of the background status. It answers the proof
// the doctor reports, not an ApiAnswer: the request as sent and the raw
// exchange, because the proof shows a failing status line, or a body that is
// not JSON, as it came. Its own stamp key marks the read as the doctor's.
import { type ApiClient, send } from "./client";
import type { JsonObject } from "../json";
import type { StatusMoment } from "./status";

export interface DoctorStatusFetch {
  ok: boolean;
  statusCode: number | null;
  statusText: string;
  payload: unknown;
  parseError: string;
  error: string;
  rawText: string;
  request: JsonObject;
  url: string;
}

// A client without a base (none the doctor could trust) sends nothing.
export async function fetchDoctorStatus(client: ApiClient, { mode, nowMs }: StatusMoment, timeoutMs = 3000): Promise<DoctorStatusFetch> {
  const headers = { "X-Vexa-Mode": mode, "Cache-Control": "no-cache", Pragma: "no-cache" };
  const path = `/background/status?mode=${encodeURIComponent(mode)}&_vexa_doctor_ts=${nowMs}`;
  const url = client.base === "" ? "" : `${client.base}${path}`;
  const request = {
    apiBase: client.base,
    mode,
    headerMode: mode,
    endpoint: "/background/status",
    url,
    query: { mode, _vexa_doctor_ts: "present" },
    headers: { ...headers },
    cache: "no-store",
  };
  const out: DoctorStatusFetch = { ok: false, statusCode: null, statusText: "", payload: null, parseError: "", error: "", rawText: "", request, url };
  if (client.base === "") return { ...out, error: "doctor api base unavailable" };
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), timeoutMs);
  try {
    const res = await send(client, path, { headers, cache: "no-store", signal: controller.signal });
    out.ok = res.ok;
    out.statusCode = res.status;
    out.statusText = res.statusText;
    out.rawText = await res.text();
    if (out.rawText !== "") {
      try {
        out.payload = JSON.parse(out.rawText);
      } catch {
        out.parseError = "status response is not JSON";
      }
    }
  } catch (e) {
    out.error = controller.signal.aborted
      ? "doctor status request timed out"
      : e instanceof Error && e.message !== ""
        ? e.message
        : "doctor status request failed";
  } finally {
    clearTimeout(timer);
  }
  return out;
}
