// "GET CONNECTED": the steps still between the user and Live data, each with
// its snippet to copy, its how-to or the view that finishes it, and the table
// of what closing or quitting does.
import { useEffect, useRef, useState } from "preact/hooks";
import { copyText } from "../../runtime/index";
import { CLOSE_AND_QUIT, CLOSE_AND_QUIT_NOTE } from "../guide/close-and-quit";
import { type SetupStep, setupProgress } from "./setup-steps";
import { SETUP_STYLES } from "./styles";

export interface LiveSetupChecklistProps {
  steps: readonly SetupStep[];
  onNav(view: string): void;
  onDismiss(): void;
}

const COPIED_MS = 1400;

function CopySnippet({ text }: { text: string }) {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(
    () => () => {
      if (timer.current) clearTimeout(timer.current);
    },
    [],
  );
  const copy = async () => {
    // A refused clipboard leaves the snippet on screen to copy by hand.
    if (!(await copyText(text))) return;
    setCopied(true);
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(false), COPIED_MS);
  };
  return (
    <button type="button" class="setup-snippet" title="Copy" onClick={() => void copy()}>
      <code>{text}</code>
      <span>{copied ? "COPIED ✓" : "COPY"}</span>
    </button>
  );
}

export function LiveSetupChecklist({ steps, onNav, onDismiss }: LiveSetupChecklistProps) {
  const [openHowTo, setOpenHowTo] = useState<string | null>(null);
  const [closeQuitOpen, setCloseQuitOpen] = useState(false);
  const progress = setupProgress(steps);
  const percent = progress.total > 0 ? Math.round((progress.done / progress.total) * 100) : 0;
  return (
    <section class="glass-panel live-setup" data-testid="live-setup">
      <style>{SETUP_STYLES}</style>
      <header>
        <h3>GET CONNECTED</h3>
        <span class="setup-count">{`${progress.done}/${progress.total}`}</span>
        <button type="button" class="setup-hide" onClick={onDismiss}>
          HIDE
        </button>
      </header>
      <div class="setup-bar" role="progressbar" aria-valuenow={percent} aria-valuemin={0} aria-valuemax={100}>
        <i style={{ width: `${percent}%` }} />
      </div>
      <ol class="setup-steps">
        {steps.map((step) => (
          <li key={step.id} class={step.done ? "done" : ""} data-step={step.id} data-done={step.done ? "true" : "false"}>
            <span class="setup-check" aria-hidden="true">
              {step.done ? "✓" : ""}
            </span>
            <div class="setup-text">
              <strong>{step.title}</strong>
              <small>{step.detail}</small>
              {!step.done && step.snippet ? <CopySnippet text={step.snippet} /> : null}
              {!step.done && step.howTo && openHowTo === step.id ? (
                <ol class="setup-howto">
                  {step.howTo.map((line) => (
                    <li key={line}>{line}</li>
                  ))}
                </ol>
              ) : null}
            </div>
            {!step.done && step.howTo ? (
              <button type="button" class="setup-action" onClick={() => setOpenHowTo(openHowTo === step.id ? null : step.id)}>
                {openHowTo === step.id ? "GOT IT" : "HOW TO"}
              </button>
            ) : null}
            {!step.done && step.action ? (
              <button type="button" class="setup-action" onClick={() => onNav(step.action?.nav ?? "")}>
                {`${step.action.label} →`}
              </button>
            ) : null}
          </li>
        ))}
      </ol>
      <button type="button" class="setup-close-quit" onClick={() => setCloseQuitOpen(!closeQuitOpen)}>
        {closeQuitOpen ? "HIDE" : "WHAT HAPPENS WHEN I CLOSE OR QUIT?"}
      </button>
      {closeQuitOpen ? (
        <div class="setup-close-quit-table" data-testid="close-quit">
          <ul>
            {CLOSE_AND_QUIT.map((row) => (
              <li key={row.id}>
                <b>{row.action}</b>: {row.result}
              </li>
            ))}
          </ul>
          <p>{CLOSE_AND_QUIT_NOTE}</p>
        </div>
      ) : null}
    </section>
  );
}
