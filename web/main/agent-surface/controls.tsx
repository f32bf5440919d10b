// The small controls the agent surfaces share (Agent Ops, Give to Agent):
// labels, text fields, choice fields with a free-text "Custom…", buttons in
// three tones, copy buttons with their feedback, toggle chips, instruction
// previews, notice lines and section frames. Monospace, violet accent.
import type { ComponentChildren } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { copyText } from "../../runtime/clipboard/clipboard";

export const AGENT_FONT = "var(--vexa-font-mono)";
export const AGENT_ACCENT = "#A78BFA";
export const AGENT_SUCCESS = "#5EEAD4";
const DANGER = "#FCA5A5";
const MUTED = "rgba(226,232,240,0.6)";

export function FieldLabel({ text, manual, error }: { text: string; manual?: boolean; error?: string | null }) {
  return (
    <div style={{ fontFamily: AGENT_FONT, fontSize: 10, letterSpacing: 1, textTransform: "uppercase", color: MUTED, marginBottom: 4 }}>
      {text}
      {manual && <span style={{ marginLeft: 6, color: AGENT_ACCENT }}>MANUAL</span>}
      {error && <span style={{ marginLeft: 6, color: DANGER, textTransform: "none" }}>{error}</span>}
    </div>
  );
}

interface TextFieldProps {
  label?: string;
  value: string;
  onInput: (v: string) => void;
  placeholder?: string;
  maxLength?: number;
  multiline?: boolean;
  rows?: number;
  error?: string | null;
  testId?: string;
}

const fieldStyle = (error?: string | null) => ({
  width: "100%",
  boxSizing: "border-box" as const,
  fontFamily: AGENT_FONT,
  fontSize: 12,
  color: "#E2E8F0",
  background: "rgba(15,17,35,0.7)",
  border: `1px solid ${error ? "#EF4444" : "rgba(167,139,250,0.3)"}`,
  borderRadius: 6,
  padding: "6px 8px",
});

export function LaneTextField({ label, value, onInput, placeholder, maxLength, multiline, rows, error, testId }: TextFieldProps) {
  const handler = (e: Event) => onInput((e.currentTarget as HTMLInputElement).value);
  return (
    <div style={{ display: "block", marginBottom: 8 }}>
      {label && <FieldLabel text={label} error={error} />}
      {multiline ? (
        <textarea
          data-testid={testId}
          value={value}
          onInput={handler}
          placeholder={placeholder}
          maxLength={maxLength}
          rows={rows ?? 2}
          aria-label={label}
          style={{ ...fieldStyle(error), resize: "vertical", minHeight: 48 }}
        />
      ) : (
        <input
          data-testid={testId}
          type="text"
          value={value}
          onInput={handler}
          placeholder={placeholder}
          maxLength={maxLength}
          aria-label={label}
          style={fieldStyle(error)}
        />
      )}
    </div>
  );
}

const CUSTOM = "__custom__";

export function ChoiceField({
  label,
  value,
  choices,
  onChange,
  placeholder = "Not set",
  customPlaceholder = "Type a custom value",
  testId,
}: {
  label?: string;
  value: string;
  choices: readonly string[];
  onChange: (v: string) => void;
  placeholder?: string;
  customPlaceholder?: string;
  testId?: string;
}) {
  const matched = choices.find((c) => c.toLowerCase() === value.toLowerCase());
  const [custom, setCustom] = useState(value !== "" && !matched);
  const showCustom = custom || (value !== "" && !matched);
  return (
    <label style={{ display: "block", marginBottom: 8 }}>
      {label && <FieldLabel text={label} />}
      <select
        data-testid={testId}
        value={showCustom ? CUSTOM : (matched ?? "")}
        onChange={(e) => {
          const v = (e.currentTarget as HTMLSelectElement).value;
          if (v === CUSTOM) {
            setCustom(true);
            onChange("");
          } else {
            setCustom(false);
            onChange(v);
          }
        }}
        style={fieldStyle()}
      >
        <option value="">{placeholder}</option>
        {choices.map((c) => (
          <option key={c} value={c}>
            {c}
          </option>
        ))}
        <option value={CUSTOM}>Custom…</option>
      </select>
      {showCustom && (
        <input
          data-testid={testId ? `${testId}-custom` : undefined}
          type="text"
          value={value}
          placeholder={customPlaceholder}
          onInput={(e) => onChange((e.currentTarget as HTMLInputElement).value)}
          style={{ ...fieldStyle(), marginTop: 4 }}
        />
      )}
    </label>
  );
}

export type ButtonTone = "solid" | "ghost" | "danger";

export function AgentButton({
  children,
  onClick,
  tone = "ghost",
  disabled,
  title,
  testId,
  onPress,
}: {
  children: ComponentChildren;
  onClick?: () => void;
  tone?: ButtonTone;
  disabled?: boolean;
  title?: string;
  testId?: string;
  // Pointer down, Enter or Space: when what is on screen must be captured.
  onPress?: () => void;
}) {
  const look =
    tone === "solid"
      ? { background: `linear-gradient(135deg, ${AGENT_ACCENT}, #7C3AED)`, color: "#0B0B1A", border: "1px solid transparent" }
      : tone === "danger"
        ? { background: "rgba(239,68,68,0.12)", color: DANGER, border: "1px solid rgba(239,68,68,0.5)" }
        : { background: "transparent", color: AGENT_ACCENT, border: "1px solid rgba(167,139,250,0.45)" };
  return (
    <button
      type="button"
      data-testid={testId}
      data-tone={tone}
      title={title}
      disabled={disabled}
      onPointerDown={() => !disabled && onPress?.()}
      onKeyDown={(e) => {
        if (!disabled && (e.key === "Enter" || e.key === " ")) onPress?.();
      }}
      onClick={() => !disabled && onClick?.()}
      style={{
        ...look,
        fontFamily: AGENT_FONT,
        fontSize: 11,
        letterSpacing: 1,
        padding: "6px 12px",
        borderRadius: 6,
        cursor: disabled ? "not-allowed" : "pointer",
        opacity: disabled ? 0.45 : 1,
        marginRight: 6,
        marginBottom: 6,
      }}
    >
      {children}
    </button>
  );
}

type CopyState = "idle" | "copied" | "blocked";

export function CopyButton({
  label,
  text,
  tone = "ghost",
  disabled,
  testId,
  copiedLabel = "COPIED ✓",
  blockedLabel = "COPY BLOCKED — SELECT THE PREVIEW",
}: {
  label: string;
  text: () => string;
  tone?: ButtonTone;
  disabled?: boolean;
  testId?: string;
  // What the button says after a copy and when the clipboard refused it.
  copiedLabel?: string;
  blockedLabel?: string;
}) {
  const [state, setState] = useState<CopyState>("idle");
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => void (timer.current && clearTimeout(timer.current)), []);
  const copy = async () => {
    const ok = await copyText(text());
    setState(ok ? "copied" : "blocked");
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => setState("idle"), ok ? 1800 : 3200);
  };
  return (
    <AgentButton tone={state === "blocked" ? "danger" : tone} disabled={disabled} onClick={() => void copy()} testId={testId}>
      <span style={state === "copied" ? { color: AGENT_SUCCESS } : undefined}>
        {state === "copied" ? copiedLabel : state === "blocked" ? blockedLabel : label}
      </span>
    </AgentButton>
  );
}

export function ToggleChip({
  label,
  checked,
  onToggle,
  kind = "checkbox",
  testId,
  disabled,
}: {
  label: string;
  checked: boolean;
  onToggle: () => void;
  kind?: "checkbox" | "radio";
  testId?: string;
  disabled?: boolean;
}) {
  return (
    <button
      type="button"
      role={kind}
      aria-checked={checked}
      data-testid={testId}
      disabled={disabled}
      onClick={onToggle}
      style={{
        fontFamily: AGENT_FONT,
        fontSize: 11,
        opacity: disabled ? 0.45 : 1,
        cursor: disabled ? "not-allowed" : "pointer",
        color: checked ? "#E2E8F0" : MUTED,
        background: checked ? "rgba(167,139,250,0.16)" : "transparent",
        border: `1px solid ${checked ? AGENT_ACCENT : "rgba(167,139,250,0.25)"}`,
        borderRadius: 6,
        padding: "4px 8px",
        margin: "0 6px 6px 0",
      }}
    >
      <span
        aria-hidden="true"
        style={{
          display: "inline-block",
          width: 8,
          height: 8,
          marginRight: 6,
          borderRadius: kind === "radio" ? "50%" : 2,
          border: `1px solid ${AGENT_ACCENT}`,
          background: checked ? AGENT_ACCENT : "transparent",
        }}
      />
      {label}
    </button>
  );
}

// A read-only text area: focusable and selectable, so the operator can copy
// by hand when the clipboard is refused.
export function InstructionPreview({
  text,
  maxHeight = 360,
  label = "Exact instruction preview",
  testId,
}: {
  text: string;
  maxHeight?: number;
  label?: string;
  testId?: string;
}) {
  return (
    <textarea
      readOnly
      value={text}
      aria-label={label}
      data-testid={testId}
      rows={Math.min(40, text.split("\n").length + 1)}
      style={{
        display: "block",
        width: "100%",
        boxSizing: "border-box",
        fontFamily: AGENT_FONT,
        fontSize: 11,
        color: "#CBD5E1",
        background: "rgba(8,9,20,0.75)",
        border: "1px solid rgba(167,139,250,0.2)",
        borderRadius: 6,
        padding: 10,
        maxHeight,
        overflow: "auto",
        resize: "none",
        margin: "6px 0",
      }}
    />
  );
}

export type NoticeTone = "info" | "ok" | "warn" | "error";
const NOTICE_COLORS: Record<NoticeTone, string> = { info: "#A5B4FC", ok: "#5EEAD4", warn: "#FCD34D", error: "#FCA5A5" };

export function NoticeLine({ tone = "info", children, testId }: { tone?: NoticeTone; children: ComponentChildren; testId?: string }) {
  return (
    <div
      data-testid={testId}
      data-tone={tone}
      role={tone === "error" ? "alert" : undefined}
      style={{ fontFamily: AGENT_FONT, fontSize: 12, color: NOTICE_COLORS[tone], margin: "6px 0" }}
    >
      {children}
    </div>
  );
}

export function SectionHeader({ title, note }: { title: string; note?: string }) {
  return (
    <div style={{ display: "flex", alignItems: "baseline", gap: 10, marginBottom: 8 }}>
      <h3 style={{ fontFamily: AGENT_FONT, fontSize: 12, letterSpacing: 2, textTransform: "uppercase", color: AGENT_ACCENT, margin: 0 }}>{title}</h3>
      {note && <span style={{ fontFamily: AGENT_FONT, fontSize: 10, color: MUTED }}>{note}</span>}
    </div>
  );
}

export function GlassSection({ children, testId }: { children: ComponentChildren; testId?: string }) {
  return (
    <section
      data-testid={testId}
      style={{
        background: "linear-gradient(160deg, rgba(30,27,75,0.45), rgba(15,17,35,0.6))",
        border: "1px solid rgba(167,139,250,0.18)",
        borderRadius: 12,
        padding: 16,
        marginBottom: 14,
        backdropFilter: "blur(8px)",
      }}
    >
      {children}
    </section>
  );
}
