// The Packet Inspector: what the service put into the context packet of the
// last answer (redacted), its coverage and size, and how it differs from the
// previous request. Collapsed at first.
import { numberOr } from "../../../runtime/json";
import { useMemo, useState } from "preact/hooks";
import { isObject, obj, text, type Json } from "../../../modules/assistant-project-scope/index";

const list = (v: unknown): string[] => (Array.isArray(v) ? v.map((x) => String(x ?? "")).filter((x) => x !== "") : []);
const upper = (v: string) => v.toUpperCase().replace(/_/g, " ");
const thousands = (v: unknown): string => numberOr(v, 0).toLocaleString("en-US");

const CONFIDENCE_COLOURS: Record<string, string> = { high: "#6EE7B7", medium: "#FCD34D", low: "#FCA5A5" };

export function tokenDelta(v: unknown): { text: string; colour: string | null } {
  const n = numberOr(v, 0);
  if (n > 0) return { text: `+${n.toLocaleString("en-US")}`, colour: "#FCD34D" };
  if (n < 0) return { text: n.toLocaleString("en-US"), colour: "#6EE7B7" };
  return { text: "0", colour: null };
}

export function PacketInspector({ packet }: { packet: Json }) {
  const [open, setOpen] = useState(false);
  const [raw, setRaw] = useState(false);
  // The window redraws every few seconds: the pack is written out once per packet.
  const packText = useMemo(() => (raw ? JSON.stringify(packet.redacted_context_pack ?? {}, null, 2) : ""), [raw, packet]);
  const coverage = obj(packet.coverage_contract);
  const analysis = obj(packet.question_analysis);
  const estimate = obj(packet.token_estimate);
  const comparison = isObject(packet.comparison) ? packet.comparison : null;
  const confidence = text(coverage.confidence_level).toLowerCase();
  const label = text(packet.packet_label) || "REDACTED CONTROL-PLANE TELEMETRY";
  const meta = `${open ? "COLLAPSE" : "EXPAND"} · ${label}${confidence ? ` · ${confidence.toUpperCase()} CONFIDENCE` : ""}`;
  const entities = [...list(analysis.matched_providers).map((p) => p.toUpperCase()), ...list(analysis.matched_models)];
  const terms = list(analysis.evidence_terms).map(upper);
  const coverageRows: [string, string[], string][] = [
    ["Required present: ", list(coverage.required_present), "#6EE7B7"],
    ["Required missing: ", list(coverage.required_missing), "#FCA5A5"],
    ["Optional included: ", list(coverage.optional_included), ""],
    ["Excluded (noise): ", list(coverage.intentionally_excluded), "#64748B"],
    ["Requested but unavailable: ", list(coverage.requested_but_unavailable), "#FCD34D"],
  ];
  const reasons = Object.entries(obj(coverage.missing_reasons));
  const delta = comparison ? tokenDelta(comparison.token_delta) : null;
  const latency = typeof packet.latency_ms === "number" ? `${thousands(packet.latency_ms)} ms` : null;
  return (
    <section class="va-panel va-inspector" data-testid="packet-inspector">
      <button type="button" class="va-panel-head va-btn" aria-expanded={open} onClick={() => setOpen(!open)}>
        <h3>Packet Inspector</h3>
        <span class="va-meta">{meta}</span>
      </button>
      {open ? (
        <>
          <div class="va-cells">
            <Cell name="PACKET FAMILY" value={text(packet.packet_label) || text(packet.packet_family) || "—"} />
            <Cell name="QUESTION TYPE" value={text(analysis.question_type).toUpperCase() || "—"} />
            <Cell name="RESOLVED SCOPE" value={(text(analysis.scope) || "global").toUpperCase()} />
            <Cell name="TEMPLATE / INTENT" value={text(packet.intent_label) || text(packet.intent) || "—"} />
            <Cell name="CONFIDENCE" value={confidence.toUpperCase() || "—"} colour={CONFIDENCE_COLOURS[confidence] ?? "#E5E7EB"} />
            {latency ? <Cell name="LATENCY" value={latency} /> : null}
          </div>
          {entities.length ? <Block title="DETECTED ENTITIES" items={entities} /> : null}
          {terms.length ? <Block title="EVIDENCE TERMS" items={terms} /> : null}
          <div class="va-card">
            <h4>COVERAGE CONTRACT</h4>
            {coverageRows.map(([name, items, colour]) =>
              items.length ? (
                <p key={name} style={colour ? { color: colour } : undefined}>
                  {name}
                  {items.map(upper).join(", ")}
                </p>
              ) : null,
            )}
            {list(coverage.confidence_notes).length ? (
              <>
                <h4>CONFIDENCE BASIS</h4>
                {list(coverage.confidence_notes).map((n, i) => (
                  <p key={`${i}-${n}`} style={n.startsWith("INSTRUCTION:") ? { color: "#FCA5A5" } : undefined}>
                    {n}
                  </p>
                ))}
              </>
            ) : null}
            {reasons.length ? (
              <>
                <h4>MISSING DATA REASONS</h4>
                {reasons.map(([k, v]) => (
                  <p key={k} style={{ color: "#FCA5A5" }}>{`[${upper(k)}] ${String(v ?? "")}`}</p>
                ))}
              </>
            ) : null}
          </div>
          <div class="va-card">
            <h4>TOKEN / SIZE ESTIMATE</h4>
            <div class="va-cells">
              <Cell name="EST. TOKENS" value={thousands(estimate.estimated_tokens)} />
              <Cell name="CONTEXT BYTES" value={thousands(estimate.context_pack_bytes)} />
              <Cell name="PROMPT BYTES" value={thousands(estimate.prompt_bytes)} />
              <Cell name="TOKEN BUDGET" value={thousands(coverage.token_budget)} />
            </div>
            <span class="va-dim">{text(estimate.estimation_method) || "bytes / 4 heuristic"}</span>
          </div>
          <div class="va-card" data-testid="comparison">
            <h4>PREVIOUS REQUEST COMPARISON</h4>
            {comparison ? (
              <>
                <div class="va-cells">
                  <Cell name="PREV INTENT" value={text(comparison.previous_intent_label) || text(comparison.previous_intent) || "—"} />
                  <Cell name="PREV FAMILY" value={upper(text(comparison.previous_packet_family)) || "—"} />
                  <Cell name="TOKEN DELTA" value={delta!.text} colour={delta!.colour ?? undefined} />
                </div>
                <div class="va-chips">
                  {(["family_changed", "intent_changed", "provider_changed", "model_changed"] as const).map((k) =>
                    comparison[k] === true ? (
                      <span key={k} class="va-chip amber">
                        {upper(k)}
                      </span>
                    ) : null,
                  )}
                </div>
                {list(comparison.sections_added).length ? (
                  <p style={{ color: "#6EE7B7" }}>{`Sections added: ${list(comparison.sections_added).join(", ")}`}</p>
                ) : null}
                {list(comparison.sections_removed).length ? (
                  <p style={{ color: "#FCA5A5" }}>{`Sections removed: ${list(comparison.sections_removed).join(", ")}`}</p>
                ) : null}
                <p class="va-dim">{`Previous: ${text(comparison.previous_timestamp) || "—"}`}</p>
              </>
            ) : (
              <p class="va-dim">No previous request to compare. Send another query to see a delta.</p>
            )}
          </div>
          <button type="button" class="va-btn" onClick={() => setRaw(!raw)}>
            {`${raw ? "HIDE" : "SHOW"} REDACTED CONTEXT PACK`}
          </button>
          {raw ? <pre data-testid="context-pack">{packText}</pre> : null}
          <p class="va-dim">
            All secret-like values redacted before display. Structure preserved, values masked. This is control-plane inspection data, separate from monitored
            API telemetry.
          </p>
        </>
      ) : null}
    </section>
  );
}

function Cell({ name, value, colour }: { name: string; value: string; colour?: string }) {
  return (
    <div class="va-cell">
      <span>{name}</span>
      <strong style={colour ? { color: colour } : undefined}>{value}</strong>
    </div>
  );
}

function Block({ title, items }: { title: string; items: string[] }) {
  return (
    <div class="va-card">
      <h4>{title}</h4>
      <div class="va-chips">
        {items.map((x, i) => (
          <span key={`${i}-${x}`} class="va-chip">
            {x}
          </span>
        ))}
      </div>
    </div>
  );
}
