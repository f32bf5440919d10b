// The limit controls both limit editors draw: the constraints context, the
// effective-cap line, the exact input, the slider, the pause switch and the
// paused badge.
import { createContext } from "preact";
import { useContext, useEffect, useRef, useState } from "preact/hooks";
import {
  activeAncestors,
  bucketAt,
  commitLimitInput,
  policyEqual,
  bucketObject,
  type LimitBucket,
  type LimitPolicy,
  type LimitUnit,
  type ScopePath,
} from "../policy/index";
import { sliderMaximum } from "../changes/index";
import { capAmount, capLineTexts, effectiveCapSummary, type LimitLevel } from "./cap-summary";

export interface LimitConstraints {
  limits: LimitPolicy;
  baseline: LimitPolicy;
  unit: LimitUnit;
  window: string;
  dirty: boolean;
  onEdit?(bucket: LimitBucket): void;
}

export const LimitConstraintsContext = createContext<LimitConstraints | null>(null);

export interface ConstraintReading {
  editor: LimitConstraints | null;
  own: LimitBucket | null;
  dirty: boolean;
  constraints: LimitBucket[];
  maximum: number | null;
}

export function readConstraints(editor: LimitConstraints | null, path: ScopePath | null | undefined): ConstraintReading {
  if (!editor || !path) return { editor, own: null, dirty: false, constraints: [], maximum: null };
  const ref = { path, unit: editor.unit, window: editor.unit === "dollars" ? (editor.window as "monthly") : ("minute" as const) };
  const own = bucketAt(editor.limits, ref);
  const constraints = activeAncestors(editor.limits, own);
  const maximum = constraints.length > 0 ? Math.min(...constraints.map((b) => b.limit as number)) : null;
  const dirty = !policyEqual(bucketObject(editor.limits, ref), bucketObject(editor.baseline, ref));
  return { editor, own, dirty, constraints, maximum };
}

export function useLimitConstraints(path?: ScopePath | null): ConstraintReading {
  return readConstraints(useContext(LimitConstraintsContext), path);
}

export function scrollToLimit(id: string): void {
  const element = document.getElementById(id);
  if (!element) return;
  element.scrollIntoView({ block: "center", behavior: "smooth" });
  element.querySelector<HTMLInputElement>("input[type=number]")?.focus();
}

export function EffectiveCapLine({
  levels = [],
  unit,
  onGoToParent,
  path,
}: {
  levels?: LimitLevel[];
  unit: LimitUnit;
  onGoToParent?(level: LimitLevel): void;
  path?: ScopePath;
}) {
  const reading = useLimitConstraints(path);
  const editor = reading.editor;
  const shown: LimitLevel[] =
    reading.own && editor
      ? [
          ...reading.constraints.map((b) => ({
            level: "global" as const,
            id: b.id,
            label: `${b.label} ${b.window === "minute" ? "per minute" : b.window}`,
            value: b.limit as number,
            enabled: true,
          })),
          {
            level: "project" as const,
            id: reading.own.id,
            label: reading.own.label,
            value: Number(reading.own.limit) || 0,
            enabled: reading.own.enabled === true,
          },
        ]
      : levels;
  const summary = effectiveCapSummary(shown);
  const own = shown[shown.length - 1];
  const texts = capLineTexts(summary, unit, { ownDirty: reading.dirty, editorDirty: editor?.dirty ?? false, paused: own?.enabled === false });
  const limited = summary.limitedBy;
  const jump = () => {
    if (!limited) return;
    const bucket = reading.constraints.find((b) => b.id === limited.id);
    if (bucket && editor?.onEdit) editor.onEdit(bucket);
    else onGoToParent?.(limited);
  };
  return (
    <div class="lim-capline">
      <div class="lim-capline-configured">{texts.configured}</div>
      <div class="lim-capline-effective">{texts.effective}</div>
      {limited && (
        <button type="button" class="lim-capline-edit" onClick={jump}>
          {`Edit ${limited.label}`}
        </button>
      )}
    </div>
  );
}

export interface LimitInputProps {
  value: number;
  onChange(value: number): void | Promise<unknown>;
  label: string;
  disabled?: boolean;
  maxValue?: number | null;
  unit: LimitUnit;
  type?: "number" | "range";
  min?: number;
  max?: number;
}

export function LimitInput({ value, onChange, label, disabled, maxValue = null, unit, type = "number", min = 0, max }: LimitInputProps) {
  const [draft, setDraft] = useState(String(value));
  const [error, setError] = useState<string | null>(null);
  const focused = useRef(false);
  useEffect(() => {
    if (!focused.current) {
      setDraft(String(value));
      setError(null);
    }
  }, [value]);
  const commit = (text: string, trigger: "change" | "blur" | "enter" | "escape") => {
    const result = commitLimitInput(text, value, trigger, maxValue, unit);
    setDraft(result.draft);
    setError(result.error);
    if (result.committedValue !== null) {
      Promise.resolve()
        .then(() => onChange(result.committedValue as number))
        .catch((e: unknown) => setError(e instanceof Error && e.message ? e.message : "Save failed."));
    }
  };
  const step = unit === "dollars" ? 0.01 : 1;
  if (type === "range") {
    return (
      <input
        type="range"
        aria-label={label}
        disabled={disabled}
        min={min}
        max={max}
        step={step}
        value={value}
        onInput={(e) => commit((e.currentTarget as HTMLInputElement).value, "enter")}
      />
    );
  }
  return (
    <span class="lim-input">
      <input
        type="number"
        aria-label={label}
        disabled={disabled}
        min={0}
        step={step}
        value={draft}
        onFocus={() => (focused.current = true)}
        onInput={(e) => commit((e.currentTarget as HTMLInputElement).value, "change")}
        onBlur={(e) => {
          focused.current = false;
          commit((e.currentTarget as HTMLInputElement).value, "blur");
        }}
        onKeyDown={(e) => {
          if (e.key === "Enter" || e.key === "Escape") {
            e.preventDefault();
            commit((e.currentTarget as HTMLInputElement).value, e.key === "Enter" ? "enter" : "escape");
          }
        }}
      />
      {error && <span role="alert" class="lim-input-error">{`${error} Current configured value: ${value}; this draft is unsaved.`}</span>}
    </span>
  );
}

export function compactRate(value: number): string {
  if (value >= 1e6) return `${(value / 1e6).toFixed(1)}M`;
  if (value >= 1e3) return `${(value / 1e3).toFixed(1)}K`;
  return String(Math.round(value));
}

export function sliderText(value: number, unit: LimitUnit): string {
  return unit === "dollars" ? `$${value.toFixed(2)}` : `${compactRate(value)} ${unit.toUpperCase()}`;
}

export interface LimitSliderProps {
  label: string;
  value: number;
  max?: number;
  color?: string;
  onChange(value: number): void;
  unit: LimitUnit;
  disabled?: boolean;
  step?: number;
  path?: ScopePath;
}

// The range stops at the parent ceiling; the number field does not: an
// amount typed above it is a draft that asks for the parent's increase in
// the review panel, instead of being cut back without a word.
export function LimitSlider({ label, value, max, color = "#10B981", onChange, unit, disabled, step, path }: LimitSliderProps) {
  const reading = useLimitConstraints(path);
  const upper = max !== undefined ? max : (reading.maximum ?? Infinity);
  const live = Math.min(Math.max(sliderMaximum(value, Number.isFinite(upper) ? upper : 100, { bounded: max !== undefined }), 0.01), upper);
  const frozen = useRef<number | null>(null);
  const end = frozen.current ?? live;
  const fill = Math.min(100, end > 0 ? (value / end) * 100 : 0);
  return (
    <div class="lim-slider" style={{ "--lim-accent": color }}>
      <div class="lim-slider-head">
        <span>{label}</span>
        <span class="lim-slider-value">{sliderText(value, unit)}</span>
      </div>
      <div class="lim-slider-row">
        <input
          type="range"
          aria-label={label}
          min={0}
          max={end}
          step={step ?? (unit === "dollars" ? 0.01 : 1)}
          value={value}
          disabled={disabled}
          style={{ background: `linear-gradient(90deg, ${color} ${fill}%, rgba(255,255,255,0.08) ${fill}%)` }}
          onPointerDown={() => (frozen.current = live)}
          onPointerUp={() => (frozen.current = null)}
          onInput={(e) => onChange(Math.min(Number((e.currentTarget as HTMLInputElement).value), upper))}
        />
        <LimitInput value={value} label={label} unit={unit} disabled={disabled} maxValue={max !== undefined ? max : null} onChange={onChange} />
      </div>
    </div>
  );
}

export function PauseSwitch({
  active,
  onToggle,
  color = "#10B981",
  label,
  size = "md",
}: {
  active: boolean;
  onToggle(): void;
  color?: string;
  label?: string;
  size?: "sm" | "md" | "lg";
}) {
  const name = !label || label === "∞" ? "Paused local ceiling" : label;
  return (
    <button
      type="button"
      role="switch"
      aria-checked={active}
      aria-label={name}
      class={`lim-switch lim-switch-${size}${active ? " on" : ""}`}
      style={{ "--lim-accent": color }}
      onClick={onToggle}
    >
      <span class="lim-switch-knob" />
      {label && <span class="lim-switch-caption">{label}</span>}
    </button>
  );
}

export function PausedBadge({ color = "#F59E0B" }: { color?: string }) {
  return (
    <span class="lim-paused" style={{ color }}>
      <span>Ⅱ</span> BYPASSED (PAUSED)
    </span>
  );
}

export { capAmount };
