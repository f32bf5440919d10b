// The Operator Prompt panel: chips, the prompt box, the two-step status
// block, recent prompts, Send and Stop.
import type { HybridViewModel } from "../../../modules/assistant-project-scope/index";
import type { PromptSuggestion } from "../../../modules/assistant-prompt-suggestions/index";
import type { AssistantRunState } from "./run-store";
import { shortenPrompt } from "./shorten";

export interface PromptPanelProps {
  run: AssistantRunState;
  chips: PromptSuggestion[];
  chosen: PromptSuggestion | null;
  contextLabel: string;
  hybrid: HybridViewModel;
  canSend: boolean;
  actionText: string;
  scopeNote: string;
  onChip(chip: PromptSuggestion): void;
  onInput(text: string): void;
  onSend(text: string): void;
  onReask(text: string): void;
  onStop(): void;
}

export function PromptPanel(p: PromptPanelProps) {
  const { run, hybrid } = p;
  const blank = run.prompt.trim() === "";
  return (
    <section class="va-panel va-prompt" data-testid="assistant-prompt">
      <div class="va-panel-head">
        <h3>Operator Prompt</h3>
        <span class="va-meta" data-testid="prompt-meta">
          {p.chosen ? `${p.contextLabel} · ${p.chosen.label}` : p.contextLabel}
        </span>
      </div>
      <div class="va-chips" data-testid="prompt-chips">
        {p.chips.map((c) => (
          <button key={c.id} type="button" data-chip={c.id} class={`va-chip${p.chosen?.id === c.id ? " indigo" : ""}`} onClick={() => p.onChip(c)}>
            {c.label}
          </button>
        ))}
      </div>
      <textarea
        data-testid="prompt-box"
        value={run.prompt}
        placeholder="Ask Vexa to explain the current view, current posture, a trigger, or a safer next step."
        onInput={(e) => p.onInput(e.currentTarget.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter" && !e.shiftKey && !e.isComposing) {
            e.preventDefault();
            p.onSend(run.prompt);
          }
        }}
      />
      {hybrid.hybrid ? (
        <div class="va-card" aria-live="polite" data-testid="hybrid-status">
          <div class="va-panel-head">
            <strong>{hybrid.statusLabel}</strong>
            <span class="va-meta">LOCAL DRAFT / CLOUD REFINE</span>
          </div>
          <div class="va-stages">
            {hybrid.stages.map((s) => (
              <div key={s.key} class="va-stage" data-stage={s.key} data-status={s.status}>
                <span>{s.label}</span>
                <strong>{s.status.toUpperCase().replace(/_/g, " ")}</strong>
              </div>
            ))}
          </div>
        </div>
      ) : null}
      {run.recentPrompts.length ? (
        <div class="va-recent">
          <span class="va-meta">Recent prompts</span>
          {run.recentPrompts.map((text) => (
            <button key={text} type="button" class="va-btn" title={`Re-ask: ${text}`} disabled={run.pending || !p.canSend} onClick={() => p.onReask(text)}>
              {shortenPrompt(text)}
            </button>
          ))}
        </div>
      ) : null}
      <div class="va-row">
        <button type="button" class="va-btn primary" data-testid="send" disabled={!p.canSend || blank || run.pending} onClick={() => p.onSend(run.prompt)}>
          {hybrid.buttonLabel}
        </button>
        {run.pending ? (
          <button type="button" class="va-btn" data-testid="stop" onClick={p.onStop}>
            Stop
          </button>
        ) : null}
        <span class="va-text">{p.actionText}</span>
      </div>
      {p.scopeNote ? <p class="va-text">{p.scopeNote}</p> : null}
      {run.error ? (
        <p class="va-error" role="alert" data-testid="run-error">
          {run.error}
        </p>
      ) : null}
    </section>
  );
}
