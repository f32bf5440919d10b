// What the API Vault says about one provider's row: where its credential
// comes from, which capture paths it supports and has used, and why no live
// data is stored yet. Computed from the masked key, the background status'
// collector and proxy records, the catalogue's proxy capability and whether
// the service reports Google's device ADC as the active route.
import type { ProxyCaptureRow } from "../../../runtime/index";
import { asObject, numberOr, type JsonObject as Row, isFiniteNumber } from "../../../runtime/json";

export interface VaultRowState {
  source: string; // the collector's key source upper-cased, or ""
  hasVaultKey: boolean;
  hasEnvKey: boolean;
  hasCredential: boolean;
  proxyTier: string;
  adminTier: string;
  supportsProxy: boolean;
  supportsAdmin: boolean;
  proxyRows: number;
  adminRows: number;
  rowsTotal: number;
  observedProxyAuth: boolean;
  lastProxyAt: string;
  lastAdminAt: string;
  sufficiency: string;
  hasAdminCredential: boolean;
  collectorStatus: string;
  hasCollectorRecord: boolean;
  lastAttemptAt: string;
  vertexActive: boolean;
}

const text = (v: unknown) => (typeof v === "string" ? v : "");

export function vaultRowState(
  masked: string,
  collectorRecord: unknown,
  proxyRecord: unknown,
  capability: ProxyCaptureRow | undefined,
  vertexActive: boolean,
): VaultRowState {
  const collector = asObject(collectorRecord);
  const proxy = asObject(proxyRecord);
  const breakdown = asObject(collector.capture_breakdown);
  const proxyBreakdown = asObject(breakdown.proxy_request);
  const adminBreakdown = asObject(breakdown.polling_admin);
  const source = text(collector.key_source).toUpperCase();
  const proxyTier = text(proxy.support_tier).toUpperCase() || capability?.proxyCaptureTier || (capability?.proxyCapture ? "SUPPORTED" : "UNSUPPORTED");
  const adminTier = text(collector.support_tier).toUpperCase() || (capability?.orgSync ? "SUPPORTED" : "UNSUPPORTED");
  const proxyRows = numberOr(proxyBreakdown.stored_rows, 0) || numberOr(proxy.observed_rows, 0);
  const adminRows = numberOr(adminBreakdown.stored_rows, 0);
  const sufficiency = text(collector.credential_sufficiency).toUpperCase() || "UNKNOWN";
  const status = text(collector.status);
  const supportsAdmin = adminTier !== "UNSUPPORTED";
  const hasVaultKey = masked !== "";
  const hasEnvKey = source === "ENV";
  return {
    source,
    hasVaultKey,
    hasEnvKey,
    hasCredential: hasVaultKey || hasEnvKey,
    proxyTier,
    adminTier,
    supportsProxy: proxyTier !== "UNSUPPORTED",
    supportsAdmin,
    proxyRows,
    adminRows,
    rowsTotal: numberOr(collector.stored_rows, 0) || proxyRows + adminRows,
    observedProxyAuth: proxyRows > 0 || text(proxy.last_proxy_at) !== "" || text(proxyBreakdown.last_ingest_at) !== "",
    lastProxyAt: text(proxy.last_proxy_at) || text(proxyBreakdown.last_ingest_at),
    lastAdminAt: text(adminBreakdown.last_ingest_at) || text(collector.last_ingest_at),
    sufficiency,
    hasAdminCredential: supportsAdmin && (sufficiency === "VALID FOR COLLECTOR" || status === "active" || status === "partial"),
    collectorStatus: status,
    hasCollectorRecord: Object.keys(collector).length > 0,
    lastAttemptAt: text(collector.last_attempt_at),
    vertexActive,
  };
}

// "Mar 4 · 3:05 PM", or "" for a missing or invalid time.
export function pathDate(iso: string): string {
  if (!iso) return "";
  const d = new Date(iso);
  if (Number.isNaN(d.getTime())) return "";
  return d.toLocaleString("en-US", { month: "short", day: "numeric", hour: "numeric", minute: "2-digit" }).replace(",", " ·");
}

export function whyNoData(s: VaultRowState): string {
  const partial = s.proxyTier === "PARTIAL";
  if (!s.hasCollectorRecord && !s.supportsProxy) return "Awaiting backend collector diagnostics.";
  if (s.rowsTotal > 0) return "Live API telemetry is stored for this provider.";
  if (s.supportsProxy && s.observedProxyAuth) return "Observed request auth via proxy, but no persisted live rows are stored yet.";
  if (s.vertexActive)
    return "Google Vertex AI / Cloud ADC is active for assistant calls. No vault key is required on this device; live API rows appear after successful assistant or proxy-captured requests.";
  if (s.supportsProxy && !s.hasCredential && !s.observedProxyAuth) return "No vault key stored and no proxy request auth observed yet.";
  if (s.collectorStatus === "paused") return "Background Recording is OFF, so autonomous API sync is paused.";
  if (s.supportsAdmin && !s.hasAdminCredential)
    return s.sufficiency === "VALID FOR DIRECT API ONLY"
      ? "Direct API auth is present, but admin/org polling still lacks sufficient credential scope."
      : "Admin credential missing for backend polling.";
  if (!s.supportsAdmin && s.supportsProxy)
    return partial ? "Proxy capture is available with partial metadata coverage." : "Proxy capture is supported for this provider.";
  if (s.lastAttemptAt) return "The backend ran a collector check, but no live API rows were stored yet.";
  return "Collector support exists, but no live sync has completed yet.";
}

const rowsText = (n: number) => ` · ${n} row${n === 1 ? "" : "s"}`;

export function proxyPath(s: VaultRowState, proxyDetail: string): string {
  const partial = s.proxyTier === "PARTIAL" ? " · partial coverage" : "";
  if (!s.supportsProxy) return "Proxy capture unsupported";
  if (s.observedProxyAuth) {
    const last = pathDate(s.lastProxyAt);
    return `Observed request auth${rowsText(s.proxyRows)}${last ? ` · last ${last}` : ""}${partial}`;
  }
  return `Proxy supported${partial}${proxyDetail ? ` · ${proxyDetail}` : ""}`;
}

// The expanded row's "Proxy" pill; a partial tier says so in amber.
export function proxyPill(s: VaultRowState, proxyDetail: string): { label: string; color: string; title: string } {
  if (!s.supportsProxy)
    return { label: "UNSUPPORTED", color: "rgba(255,255,255,0.5)", title: "This provider does not currently support request-side proxy capture in Vexa." };
  const partial = s.proxyTier === "PARTIAL";
  const color = partial ? "#FBBF24" : "#67E8F9";
  if (s.proxyRows > 0) {
    const last = pathDate(s.lastProxyAt);
    return {
      label: `${partial ? "PARTIAL" : "ACTIVE"} · ${s.proxyRows} ${s.proxyRows === 1 ? "ROW" : "ROWS"}`,
      color,
      title: last ? `Proxy capture is working. Last observed capture ${last}.` : "Proxy capture is working for this provider.",
    };
  }
  return { label: partial ? "PARTIAL" : "SUPPORTED", color, title: proxyDetail || "Request-side proxy capture is available for this provider." };
}

export function adminPath(s: VaultRowState): string {
  if (!s.supportsAdmin) return "Admin polling unsupported";
  if (s.hasAdminCredential) {
    const last = pathDate(s.lastAdminAt);
    return `Admin polling active${rowsText(s.adminRows)}${last ? ` · last ${last}` : ""}`;
  }
  return s.sufficiency === "VALID FOR DIRECT API ONLY" ? "Admin credential missing · direct API key is insufficient for polling" : "Admin credential missing";
}

// "<cost> stored · proxy n · admin n · last <date>", or the no-rows text.
export function storedLine(s: VaultRowState, collector: Row): string {
  if (s.rowsTotal <= 0) return "No persisted live API rows yet.";
  const cost = collector.stored_cost;
  let costText = "unknown cost";
  if (isFiniteNumber(cost)) {
    const abs = Math.abs(cost);
    costText = `$${cost.toFixed(abs > 0 && abs < 1 ? 4 : 2)}`;
  }
  const last = pathDate(s.lastAdminAt || s.lastProxyAt);
  return `${costText} stored${s.proxyRows ? ` · proxy ${s.proxyRows}` : ""}${s.adminRows ? ` · admin ${s.adminRows}` : ""}${last ? ` · last ${last}` : ""}`;
}

export function stateLine(s: VaultRowState): string {
  if (s.hasEnvKey) return "Environment key configured.";
  if (s.hasVaultKey) return "Vault key stored.";
  return s.observedProxyAuth ? "No vault key stored · observed request auth via proxy." : "No vault key stored.";
}
