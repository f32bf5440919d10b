// The Grounded Answer panel: summary, two-step stage cards, the answer's
// sections, grounding chips, refine status, lane path and context pack.
// Every text comes from the service or a model and is rendered as text.
import { useRef } from "preact/hooks";
import { useRevealOnArrival } from "../../../runtime/index";
import { provenanceLabel, type HybridViewModel, text, type Json } from "../../../modules/assistant-project-scope/index";
import { groundingChips, lanePathChips, sectionText } from "./answer-chips";

export interface AnswerPanelProps {
  answer: Json | null;
  hybrid: HybridViewModel;
  // A run is under way: the answer that ends it is brought into view.
  pending: boolean;
  chosenIntent: string;
  runtimeClass: string;
}

const EMPTY =
  "Ask Vexa to explain the current view, break down a Flight Rules event, suggest safer limits, or walk through setup posture. Cloud uses real control-plane assistant calls with the selected mode packet; local uses a reachable local runtime (Ollama or OpenAI-compatible). Both stay separate from monitored API traffic.";

const SECTIONS: [key: string, title: string][] = [
  ["what_im_seeing", "WHAT I'M SEEING"],
  ["why_it_matters", "WHY IT MATTERS"],
  ["recommended_next_step", "RECOMMENDED NEXT STEP"],
];

export function AnswerPanel({ answer, hybrid, pending, chosenIntent, runtimeClass }: AnswerPanelProps) {
  const panel = useRef<HTMLElement>(null);
  useRevealOnArrival(answer, pending, panel);
  const a = answer ?? {};
  const body = text(a.answer);
  const fresh = text(a.fresh_as_of);
  const refineStatus = hybrid.hybrid ? hybrid.statusLabel : text(a.refine_error);
  const path = lanePathChips(a);
  const sources = Array.isArray(a.context_sources) ? a.context_sources.map((s) => String(s)) : [];
  const intent = (text(a.intent) || chosenIntent || "operator").toUpperCase().replace(/[-_]/g, " ");
  return (
    <section ref={panel} class="va-panel" data-testid="assistant-answer">
      <div class="va-panel-head">
        <h3>Grounded Answer</h3>
        <span class="va-meta">{fresh ? `FRESH ${fresh}` : "AWAITING QUERY"}</span>
      </div>
      {body === "" ? (
        <p class="va-text">{EMPTY}</p>
      ) : (
        <>
          <div class="va-card" data-testid="answer-summary">
            <div class="va-chips">
              <span class="va-chip indigo" data-testid="provenance">
                {provenanceLabel(a)}
              </span>
              <span class="va-chip">{intent}</span>
            </div>
            <p>{sectionText(a, "summary") || body}</p>
          </div>
          {hybrid.hybrid ? (
            <div class="va-stages" data-testid="stage-cards">
              {hybrid.stages.map((s) => (
                <div key={s.key} class="va-stage" data-status={s.status}>
                  <div class="va-panel-head">
                    <strong>{s.label}</strong>
                    <span class="va-chip">{s.status.toUpperCase()}</span>
                  </div>
                  <span class="va-dim">{s.detail}</span>
                  {s.body ? <p>{s.body}</p> : null}
                </div>
              ))}
            </div>
          ) : null}
          {SECTIONS.map(([key, title]) =>
            sectionText(a, key) ? (
              <div key={key} class="va-card">
                <h4>{title}</h4>
                <p>{sectionText(a, key)}</p>
              </div>
            ) : null,
          )}
          {sectionText(a, "truth_notes") ? (
            <div class="va-card">
              <h4>TRUTH NOTES</h4>
              <p>{sectionText(a, "truth_notes")}</p>
            </div>
          ) : null}
          <div class="va-chips" data-testid="grounding-chips">
            {groundingChips(a, runtimeClass).map((c, i) => (
              <span key={`${i}-${c}`} class={`va-chip${c === "PARTIAL" ? " amber" : ""}`}>
                {c}
              </span>
            ))}
          </div>
          {refineStatus ? (
            <div class="va-card" data-testid="refine-status">
              <h4>REFINE STATUS</h4>
              <p>{refineStatus}</p>
            </div>
          ) : null}
          {path.length ? (
            <div class="va-card" data-testid="lane-path">
              <h4>LANE PATH</h4>
              <div class="va-chips">
                {path.map((c, i) => (
                  <span key={`${i}-${c}`} class="va-chip">
                    {c}
                  </span>
                ))}
              </div>
            </div>
          ) : null}
          {sources.length ? (
            <div class="va-card">
              <h4>CONTEXT PACK</h4>
              <ul class="va-list">
                {sources.map((s, i) => (
                  <li key={`${i}-${s}`}>{s}</li>
                ))}
              </ul>
            </div>
          ) : null}
        </>
      )}
    </section>
  );
}
