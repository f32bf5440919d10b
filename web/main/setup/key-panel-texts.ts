// The texts of the key panel's closed view: collector chips and status lines,
// the per-request proxy block and the diagnostic readout, from the service's
// collector, proxy and capability records.
import { finiteOrNull, numberOr } from "../../runtime/json";
import { formatStatusTime, maskKey, moneyWithPartial } from "./key-helpers";
import { asObject as obj } from "../limits/policy/json";

function text(value: unknown): string {
  return typeof value === "string" ? value : "";
}

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? "" : "s"}`;

export interface Chip {
  label: string;
  color: string;
}

const NEUTRAL = "#94A3B8";

export function collectorStatusChip(status: unknown): Chip {
  switch (status) {
    case "active":
      return { label: "ACTIVE", color: "#34D399" };
    case "partial":
      return { label: "PARTIAL", color: "#FBBF24" };
    case "missing_key":
      return { label: "AUTH MISSING", color: "#FCA5A5" };
    case "paused":
      return { label: "PAUSED", color: NEUTRAL };
    case "unsupported":
      return { label: "UNSUPPORTED", color: NEUTRAL };
    case "error":
      return { label: "ERROR", color: "#F87171" };
    default:
      return { label: "PENDING", color: "#8AB4F8" };
  }
}

export function supportTierChip(tier: unknown): Chip {
  if (tier === "SUPPORTED") return { label: "SUPPORTED", color: "#67E8F9" };
  if (tier === "PARTIAL") return { label: "PARTIAL", color: "#FBBF24" };
  return { label: "UNSUPPORTED", color: NEUTRAL };
}

export function sufficiencyChip(value: unknown): Chip {
  switch (value) {
    case "VALID FOR COLLECTOR":
      return { label: "VALID FOR COLLECTOR", color: "#34D399" };
    case "VALID FOR DIRECT API ONLY":
      return { label: "VALID FOR DIRECT API ONLY", color: "#FBBF24" };
    case "AUTH MISSING":
      return { label: "AUTH MISSING", color: "#FCA5A5" };
    case "ERROR":
      return { label: "ERROR", color: "#F87171" };
    default:
      return { label: "UNKNOWN", color: NEUTRAL };
  }
}

// What the closed panel shows in place of the key.
export function closedKeyText(savedMask: string, currentKey: string, savedSource: string): string {
  if (savedMask) return savedMask;
  if (currentKey) return maskKey(currentKey);
  return savedSource === "env" ? "ENV CONFIGURED" : "NO KEY CONFIGURED";
}

export function collectorLines(syncStatus: unknown): string[] {
  const s = obj(syncStatus);
  const lines: string[] = [];
  if (text(s.detail)) lines.push(text(s.detail));
  const ingest = formatStatusTime(s.last_ingest_at);
  const rows = numberOr(s.stored_rows, 0);
  if (ingest) lines.push(`Last stored live API telemetry ${ingest}`);
  else if (rows > 0) lines.push(`${plural(rows, "live API row")} stored · ${moneyWithPartial(s.stored_cost, s.stored_cost_partial === true)}`);
  else lines.push("No live API telemetry stored yet");
  const attempt = formatStatusTime(s.last_attempt_at);
  if (attempt) lines.push(`Last attempt ${attempt}`);
  if (text(s.last_result)) lines.push(text(s.last_result));
  return lines;
}

export interface ProxyBlock {
  tier: string;
  detail: string;
  capturable: boolean;
  lines: string[];
  authHint: string;
}

// Null when the provider has neither a proxy route nor a capability record.
export function proxyBlock(proxyStatus: unknown, proxyCapability: unknown, proxyBaseUrl: string): ProxyBlock | null {
  const status = obj(proxyStatus);
  const capability = proxyCapability ? obj(proxyCapability) : null;
  const capturable = capability ? capability.proxyCapture === true : status.supported === true;
  if (!capturable && !capability) return null;
  const tier = capturable ? text(status.support_tier) || text(capability?.proxyCaptureTier) || "SUPPORTED" : "NOT YET IMPLEMENTED";
  const detail = capturable
    ? text(status.detail) || "Point your SDK base URL at Vexa's local proxy to capture ordinary request traffic while the local backend is running."
    : "This provider does not have a request-side Vexa proxy route yet.";
  const lines: string[] = [];
  if (capturable) {
    const last = formatStatusTime(status.last_proxy_at);
    lines.push(`Base URL ${proxyBaseUrl} · ${last ? `Last proxy capture ${last}` : "No proxy-captured rows observed yet"}`);
    // A figure the proxy record does not answer is unknown, never none.
    const count = (n: number | null, word: string) => (n === null ? `— ${word}s` : plural(n, word));
    const rows = finiteOrNull(status.observed_rows);
    const requests = finiteOrNull(status.observed_requests ?? status.requests);
    lines.push(
      `${count(rows, "live row")} · ${count(requests, "request")} · ${moneyWithPartial(status.observed_cost ?? status.cost, status.cost_partial === true)}`,
    );
  }
  return { tier, detail, capturable, lines, authHint: text(status.auth_hint) };
}

export interface DiagnosticReadout {
  busy?: boolean;
  message?: string;
  detail?: string;
  rows_added?: number;
  requests_added?: number;
  cost_added?: number;
  cost_partial?: boolean;
}

export function readoutDelta(readout: DiagnosticReadout): string {
  return `Delta: +${numberOr(readout.rows_added, 0)} rows · +${numberOr(readout.requests_added, 0)} requests · +${moneyWithPartial(numberOr(readout.cost_added, 0), readout.cost_partial === true)}`;
}
