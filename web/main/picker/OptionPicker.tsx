// The searchable option picker of the Models, Flight Rules and assistant
// views: a trigger and a floating list placed within the viewport.
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import type { PickerOption } from "../limits/flight-rules/index";
import { isObject } from "../../runtime/json";

// The option record is the limit code's own (its fallback lists build it);
// the picker re-exports it so its other users need not reach into limits.
export type { PickerOption };

export interface PickerPlacement {
  top: number;
  left: number;
  width: number;
  maxHeight: number;
}

// The list sits 10 px below its trigger unless there is too little room
// below and more above; it keeps 16 px from the viewport's edges.
export function pickerPlacement(
  trigger: { top: number; bottom: number; left: number; width: number },
  viewport: { width: number; height: number },
): PickerPlacement {
  const width = Math.min(Math.max(trigger.width, 280), 420);
  const maxHeight = Math.min(360, Math.max(220, viewport.height - 120));
  const below = viewport.height - trigger.bottom - 10;
  const above = trigger.top - 10;
  const up = below < Math.min(280, maxHeight) && above > below;
  const height = Math.min(maxHeight, up ? above - 16 : below);
  const top = up ? Math.max(16, trigger.top - 10 - Math.min(maxHeight, height)) : trigger.bottom + 10;
  const left = Math.min(Math.max(16, trigger.left), Math.max(16, viewport.width - 16 - width));
  return { top, left, width, maxHeight };
}

export function cleanOptions(options: readonly unknown[]): PickerOption[] {
  const out: PickerOption[] = [];
  for (const raw of options) {
    if (!isObject(raw) || !("value" in raw)) continue;
    const o = raw as unknown as PickerOption;
    const value = String(o.value);
    out.push({ value, label: o.label ?? value, subtext: o.subtext?.trim(), meta: o.meta?.trim(), disabled: o.disabled });
  }
  return out;
}

export function matchOptions(options: readonly PickerOption[], query: string): PickerOption[] {
  const q = query.trim().toLowerCase();
  if (q === "") return [...options];
  return options.filter((o) => [o.label, o.subtext, o.meta, o.value].join(" ").toLowerCase().includes(q));
}

export interface OptionPickerProps {
  value: string;
  onChange(value: string): void;
  options: readonly PickerOption[];
  heading?: string;
  placeholder?: string;
  placeholderSubtext?: string;
  emptyMessage?: string;
  showSearch?: boolean;
  compact?: boolean;
}

export function OptionPicker({
  value,
  onChange,
  options,
  heading,
  placeholder = "",
  placeholderSubtext = "",
  emptyMessage = "No options",
  showSearch = true,
  compact = false,
}: OptionPickerProps) {
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState("");
  const [place, setPlace] = useState<PickerPlacement | null>(null);
  const trigger = useRef<HTMLButtonElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const clean = cleanOptions(options);
  const selected = clean.find((o) => o.value === value) ?? null;
  const close = () => {
    setOpen(false);
    setQuery("");
  };
  useLayoutEffect(() => {
    if (!open) return;
    const update = () => {
      const rect = trigger.current?.getBoundingClientRect();
      if (rect) setPlace(pickerPlacement(rect, { width: window.innerWidth, height: window.innerHeight }));
    };
    update();
    list.current?.querySelector<HTMLElement>("[aria-selected=true]")?.scrollIntoView({ block: "nearest" });
    window.addEventListener("resize", update);
    window.addEventListener("scroll", update, true);
    return () => {
      window.removeEventListener("resize", update);
      window.removeEventListener("scroll", update, true);
    };
  }, [open]);
  useEffect(() => {
    if (!open) return;
    const down = (e: MouseEvent) => {
      const target = e.target as Node;
      if (!trigger.current?.contains(target) && !list.current?.contains(target)) close();
    };
    const key = (e: KeyboardEvent) => e.key === "Escape" && close();
    document.addEventListener("mousedown", down);
    document.addEventListener("keydown", key);
    return () => {
      document.removeEventListener("mousedown", down);
      document.removeEventListener("keydown", key);
    };
  }, [open]);
  const shown = showSearch ? matchOptions(clean, query) : clean;
  const sub = compact ? null : selected ? selected.subtext || selected.value : placeholderSubtext;
  return (
    <div class="option-picker">
      <button
        type="button"
        ref={trigger}
        class="option-picker-trigger"
        aria-haspopup="listbox"
        aria-expanded={open}
        onClick={() => (open ? close() : setOpen(true))}
      >
        <span class="option-picker-label">{selected?.label ?? placeholder}</span>
        {sub && <span class="option-picker-sub">{sub}</span>}
        <span aria-hidden="true">▾</span>
      </button>
      {open && (
        <div
          ref={list}
          class="option-picker-list"
          style={
            place
              ? {
                  position: "fixed",
                  top: `${place.top}px`,
                  left: `${place.left}px`,
                  width: `${place.width}px`,
                  maxHeight: `${place.maxHeight}px`,
                  zIndex: 1000,
                  overflow: "auto",
                }
              : { position: "fixed", visibility: "hidden" }
          }
        >
          <div class="option-picker-head">
            <span>{heading || "Options"}</span>
            <span>{shown.length}</span>
          </div>
          {showSearch && (
            <input
              class="option-picker-search"
              autoFocus
              placeholder={heading ? `Search ${heading.toLowerCase()}...` : "Search..."}
              value={query}
              onInput={(e) => setQuery((e.currentTarget as HTMLInputElement).value)}
            />
          )}
          <div role="listbox">
            {shown.length === 0 && <div class="option-picker-empty">{emptyMessage}</div>}
            {shown.map((o) => (
              <button
                key={o.value}
                type="button"
                role="option"
                aria-selected={o.value === value}
                disabled={o.disabled}
                class={`option-picker-option${o.value === value ? " selected" : ""}`}
                onClick={() => {
                  onChange(o.value);
                  close();
                }}
              >
                <span>{o.label}</span>
                {o.subtext && <span class="option-picker-sub">{o.subtext}</span>}
                {o.meta && <span class="option-picker-meta">{o.meta}</span>}
              </button>
            ))}
          </div>
        </div>
      )}
    </div>
  );
}
