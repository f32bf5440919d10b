// The compact create/change control for the device Master PIN, beside the
// kill-switch controls. Outside Live it only reports whether a PIN is set.
import { useState } from "preact/hooks";
import type { SecurityClient } from "./pin-client";
import { pinDigits, pinEditorReady, pinSavedStatus } from "./pin-editor";

export interface MasterPinInlineEditorProps {
  pinSet: boolean;
  onSaved(): void;
  readOnlyReason?: string;
  client: SecurityClient;
}

interface Status {
  text: string;
  colour: string;
}

export function MasterPinInlineEditor({ pinSet, onSaved, readOnlyReason, client }: MasterPinInlineEditorProps) {
  const [current, setCurrent] = useState("");
  const [next, setNext] = useState("");
  const [status, setStatus] = useState<Status | null>(null);
  const [saving, setSaving] = useState(false);

  if (readOnlyReason) {
    return (
      <span class="master-pin-editor readonly" title={readOnlyReason}>
        {`${pinSet ? "SET" : "NOT SET"} · LIVE ONLY`}
      </span>
    );
  }

  const save = async (currentPin: string, newPin: string) => {
    setSaving(true);
    setStatus({ text: "SAVING", colour: "#94A3B8" });
    const wasSet = pinSet;
    const result = await client.saveMasterPin(newPin, wasSet ? currentPin : null, false);
    setSaving(false);
    setNext("");
    if (result.ok) {
      setCurrent("");
      setStatus({ text: pinSavedStatus(wasSet), colour: "#34D399" });
      onSaved();
    } else setStatus({ text: result.message, colour: "#F87171" });
  };

  const change = (field: "current" | "new", raw: string) => {
    const digits = pinDigits(raw);
    const nextCurrent = field === "current" ? digits : current;
    const nextNew = field === "new" ? digits : next;
    if (field === "current") setCurrent(digits);
    else setNext(digits);
    if (!saving && digits.length === 4 && pinEditorReady(pinSet, nextCurrent, nextNew)) void save(nextCurrent, nextNew);
  };

  const field = (name: "current" | "new" | "create", label: string, value: string) => (
    <label class="master-pin-field">
      <span>{label}</span>
      <input
        type="password"
        inputMode="numeric"
        maxLength={4}
        aria-label={label}
        value={value}
        disabled={saving}
        onInput={(e) => change(name === "current" ? "current" : "new", (e.currentTarget as HTMLInputElement).value)}
      />
    </label>
  );

  return (
    <div class="master-pin-editor">
      {pinSet ? (
        <>
          {field("current", "Current Master PIN", current)}
          {field("new", "New Master PIN", next)}
        </>
      ) : (
        field("create", "Create Master PIN", next)
      )}
      {status ? (
        <span class="master-pin-status" style={{ color: status.colour }}>
          {status.text}
        </span>
      ) : null}
    </div>
  );
}
