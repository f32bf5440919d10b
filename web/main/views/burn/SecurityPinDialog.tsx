// The PIN dialog of the burn view's cutoff and disengage actions. It checks
// the PIN's form only; the service decides whether it is right, and a refusal
// keeps the dialog open with the service's message.
import { useEffect, useRef, useState } from "preact/hooks";
import { pinFailureText, pinFieldValue, pinFormError } from "./defcon";

export interface SecurityPinDialogProps {
  title: string;
  description: string;
  confirmColor: string;
  // Shown under the description while the device has no Master PIN.
  note?: string | null;
  onConfirm(pin: string): Promise<{ ok: boolean; message?: string }>;
  onCancel(): void;
}

export function SecurityPinDialog({ title, description, confirmColor, note = null, onConfirm, onCancel }: SecurityPinDialogProps) {
  const [pin, setPin] = useState("");
  const [error, setError] = useState("");
  const [shake, setShake] = useState(0);
  const running = useRef(false);
  const field = useRef<HTMLInputElement>(null);
  const clearTimer = useRef<number | undefined>(undefined);

  useEffect(() => {
    const focus = window.setTimeout(() => field.current?.focus(), 100);
    return () => {
      clearTimeout(focus);
      clearTimeout(clearTimer.current);
    };
  }, []);

  const fail = (text: string) => {
    setError(text);
    setShake((n) => n + 1);
    clearTimeout(clearTimer.current);
    clearTimer.current = window.setTimeout(() => setPin(""), 800);
  };

  const confirm = async () => {
    if (running.current) return;
    const formError = pinFormError(pin);
    if (formError) return fail(formError);
    running.current = true;
    try {
      const result = await onConfirm(pin);
      if (!result.ok) fail(pinFailureText(result));
    } finally {
      running.current = false;
    }
  };

  return (
    // biome-ignore lint/a11y/noStaticElementInteractions: a press outside the dialog cancels it as CANCEL does; the keyboard has that button
    <div class="burn-backdrop" role="presentation" onClick={(e) => e.target === e.currentTarget && onCancel()}>
      <div
        class={`burn-dialog pin${shake % 2 ? " shake-a" : shake ? " shake-b" : ""}`}
        role="dialog"
        aria-modal="true"
        aria-label={title}
        data-testid="pin-dialog"
      >
        <h3>{title}</h3>
        <p style={{ color: confirmColor }}>{description}</p>
        {note ? (
          <p class="pin-note" data-testid="pin-note">
            {note}
          </p>
        ) : null}
        <input
          ref={field}
          type="password"
          inputMode="numeric"
          autoComplete="off"
          placeholder="Enter Security PIN"
          maxLength={8}
          value={pin}
          onInput={(e) => {
            const kept = pinFieldValue((e.target as HTMLInputElement).value);
            (e.target as HTMLInputElement).value = kept;
            setPin(kept);
          }}
          onKeyDown={(e) => {
            if (e.key === "Enter") void confirm();
          }}
        />
        <div class="pin-dots" aria-hidden="true">
          {[0, 1, 2, 3].map((i) => (
            <i key={i} class={i < pin.length ? "lit" : ""} style={i < pin.length ? { background: confirmColor } : undefined} />
          ))}
        </div>
        {error ? (
          <p class="pin-error" role="alert">
            {error}
          </p>
        ) : null}
        <div class="pin-actions">
          <button type="button" onClick={onCancel}>
            CANCEL
          </button>
          <button type="button" style={{ background: confirmColor }} onClick={() => void confirm()}>
            CONFIRM
          </button>
        </div>
      </div>
    </div>
  );
}
