// Confirms engaging or releasing the global kill switch with the Master PIN.
// In Live the PIN travels with the settings write and the service decides;
// demo modes only verify it and change the page's own record.
import { NO_MASTER_PIN_NOTE } from "./no-pin-note";
import { useEffect, useRef, useState } from "preact/hooks";
import { isValidPin, type SecurityClient } from "./pin-client";

export type KillSwitchAction = "engage" | "disengage";

export interface KillSwitchPinModalProps {
  action: KillSwitchAction;
  appMode: string;
  pinSet: boolean | undefined;
  error: string;
  setError(text: string): void;
  client: SecurityClient;
  onConfirmed(active: boolean): void;
  onClose(): void;
}

export function KillSwitchPinModal(props: KillSwitchPinModalProps) {
  const { action, appMode, client } = props;
  const [pin, setPin] = useState("");
  const [busy, setBusy] = useState(false);
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => field.current?.focus(), []);
  const engage = action === "engage";

  const confirm = async () => {
    props.setError("");
    if (!isValidPin(pin)) {
      props.setError("PIN must be 4 digits.");
      return;
    }
    setBusy(true);
    const result = appMode === "live" ? await client.setKillSwitch(engage, pin) : await client.verifyPin(pin);
    setBusy(false);
    const passed = result.ok || (appMode !== "live" && result.status === "not_set");
    if (!passed) {
      props.setError(result.message);
      setPin("");
      return;
    }
    setPin("");
    props.onConfirmed(engage);
  };

  const cancel = () => {
    setPin("");
    props.setError("");
    props.onClose();
  };

  return (
    <div class="kill-modal-backdrop" role="dialog" aria-modal="true" aria-label="Kill switch authorisation">
      <div class="kill-modal glass-panel">
        <h2 style={{ color: engage ? "#EF4444" : "#F59E0B" }}>{engage ? "AUTHORIZE EMERGENCY SHUTDOWN" : "AUTHORIZE SYSTEM RESTART"}</h2>
        <p>Please enter your 4-digit Master PIN to confirm this action.</p>
        {props.pinSet === false ? <p class="kill-modal-note">{NO_MASTER_PIN_NOTE}</p> : null}
        <input
          ref={field}
          class="kill-modal-pin"
          type="password"
          inputMode="numeric"
          maxLength={4}
          aria-label="Master PIN"
          value={pin}
          disabled={busy}
          onInput={(e) => setPin((e.currentTarget as HTMLInputElement).value)}
          onKeyDown={(e) => e.key === "Enter" && void confirm()}
        />
        <p class="kill-modal-error" role="alert">
          {props.error}
        </p>
        <div class="kill-modal-actions">
          <button type="button" onClick={cancel}>
            CANCEL
          </button>
          <button type="button" disabled={busy} style={{ background: engage ? "#EF4444" : "#10B981" }} onClick={() => void confirm()}>
            {`CONFIRM ${action.toUpperCase()}`}
          </button>
        </div>
      </div>
    </div>
  );
}
