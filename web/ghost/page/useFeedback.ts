// The Ghost's action feedback: one message at a time in its tone, with an
// optional detail, replaced by the next and cleared when its time is up.
import { useCallback, useEffect, useRef, useState } from "preact/hooks";

export type FeedbackTone = "ok" | "accent" | "warning" | "critical" | "dim";

export interface Feedback {
  message: string;
  tone: FeedbackTone;
  detail: string;
  kind: string;
}

export const FEEDBACK_COLORS: Record<FeedbackTone, string> = {
  ok: "#6EE7B7",
  accent: "#93C5FD",
  warning: "#FCD34D",
  critical: "#F87171",
  dim: "#94A3B8",
};

export interface FeedbackHook {
  feedback: Feedback | null;
  showFeedback: (message: string, tone?: FeedbackTone, durationMs?: number, detail?: string, kind?: string) => void;
}

export function useFeedback(): FeedbackHook {
  const [feedback, setFeedback] = useState<Feedback | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const showFeedback = useCallback((message: string, tone: FeedbackTone = "ok", durationMs = 1400, detail = "", kind = "") => {
    if (timer.current !== null) clearTimeout(timer.current);
    setFeedback({ message, tone, detail, kind });
    timer.current = setTimeout(() => {
      timer.current = null;
      setFeedback(null);
    }, durationMs);
  }, []);
  useEffect(
    () => () => {
      if (timer.current !== null) clearTimeout(timer.current);
    },
    [],
  );
  return { feedback, showFeedback };
}
