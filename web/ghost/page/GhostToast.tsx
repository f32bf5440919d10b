// The Ghost's toast: action feedback (not while the menu is open), else the
// health or proof copy status.
import type { HealthCopyStatus } from "./useHandoffActions";
import { FEEDBACK_COLORS, type Feedback } from "./useFeedback";
import type { ProofCopyStatus } from "./useSourceEvidence";

export interface Toast {
  message: string;
  detail: string;
  color: string;
}

export function ghostToast(feedback: Feedback | null, menuOpen: boolean, health: HealthCopyStatus | null, proof: ProofCopyStatus | null): Toast | null {
  return feedback && !menuOpen
    ? { message: feedback.message, detail: feedback.detail, color: FEEDBACK_COLORS[feedback.tone] }
    : health
      ? {
          message: health.ok ? "APP HEALTH SNAPSHOT COPIED" : "COPY FAILED",
          detail: health.line,
          color: health.ok ? FEEDBACK_COLORS.ok : FEEDBACK_COLORS.critical,
        }
      : proof
        ? {
            message: proof.ok ? "CONTEXT PROOF SNAPSHOT COPIED" : "COPY FAILED",
            detail: proof.ok ? proof.line : "",
            color: proof.ok ? FEEDBACK_COLORS.ok : FEEDBACK_COLORS.critical,
          }
        : null;
}

export function toastView(toast: Toast) {
  return (
    <div
      data-ghost-toast="true"
      role="status"
      aria-live="polite"
      // A strip in the flow under the header: floated over the window it lay
      // on the gauge and the first lines, text over text. In the flow it
      // moves the lines down for as long as it shows.
      style={{
        flex: "0 0 auto",
        alignSelf: "flex-end",
        maxWidth: "80%",
        margin: "2px 0 3px",
        textAlign: "right",
        fontSize: "8px",
        letterSpacing: "0.08em",
        color: toast.color,
      }}
    >
      <div>{toast.message}</div>
      {toast.detail ? (
        <div style={{ color: "#94A3B8", display: "-webkit-box", WebkitLineClamp: 3, WebkitBoxOrient: "vertical", overflow: "hidden" }}>{toast.detail}</div>
      ) : null}
    </div>
  );
}
