import { objectOrNull } from "../../../runtime/json";
// The collector readouts of the Providers view and the API Vault: the
// status labels of the background status' api.providers records, and the
// readout a validate or sync answer leaves.

export interface CollectorDelta {
  rows_added?: number;
  requests_added?: number;
  cost_added?: number;
}

export interface CollectorReadout {
  busy: boolean;
  tone: "info" | "success" | "warn" | "error";
  message: string;
  detail: string;
  delta: CollectorDelta | null;
  action: "validate" | "sync";
}

const STATUS: Readonly<Record<string, readonly [string, string]>> = Object.freeze({
  active: ["ACTIVE", "#34D399"],
  partial: ["PARTIAL", "#FBBF24"],
  missing_key: ["AUTH MISSING", "#FCA5A5"],
  paused: ["PAUSED", "rgba(255,255,255,0.65)"],
  unsupported: ["UNSUPPORTED", "rgba(255,255,255,0.5)"],
  error: ["ERROR", "#F87171"],
  idle: ["PENDING", "#8AB4F8"],
});

export function collectorStatusLabel(status: unknown): { label: string; color: string } {
  const [label, color] = (typeof status === "string" && STATUS[status]) || STATUS.idle;
  return { label, color };
}

export function busyReadout(name: string, action: "validate" | "sync"): CollectorReadout {
  const message = action === "validate" ? `Validating ${name} collector credential...` : `Running ${name} collector sync now...`;
  return { busy: true, tone: "info", message, detail: "", delta: null, action };
}

export function deltaAddedRows(delta: CollectorDelta | null | undefined): boolean {
  if (!delta) return false;
  return Boolean(delta.rows_added) || Boolean(delta.requests_added) || Math.abs(delta.cost_added ?? 0) > 0.000001;
}

// The readout of an answered request (ok = a success status and the answer's ok).
export function answeredReadout(name: string, action: "validate" | "sync", ok: boolean, answer: Record<string, unknown>): CollectorReadout {
  const delta = objectOrNull(answer.delta) as CollectorDelta | null;
  let message: string;
  if (action === "validate") message = ok ? `${name} credential validates against the backend collector path.` : `${name} collector validation did not pass.`;
  else if (!ok) message = `${name} sync did not store live API telemetry.`;
  else if (deltaAddedRows(delta)) message = `${name} sync completed and stored new live API telemetry.`;
  else message = `${name} sync completed, but it did not add new live API rows.`;
  const detail = typeof answer.detail === "string" ? answer.detail : "";
  return { busy: false, tone: ok ? "success" : "warn", message, detail, delta, action };
}

export function failedReadout(name: string, action: "validate" | "sync", error: unknown): CollectorReadout {
  const text = error instanceof Error && error.message ? error.message : "Backend collector diagnostics are unavailable right now.";
  const message = action === "validate" ? `${name} validation request failed.` : `${name} sync request failed.`;
  return { busy: false, tone: "error", message, detail: text, delta: null, action };
}

export function deltaText(delta: CollectorDelta): string {
  const cost = delta.cost_added ?? 0;
  return `Delta: +${delta.rows_added ?? 0} rows · +${delta.requests_added ?? 0} requests · +$${cost.toFixed(4)}`;
}
