// The detached page's small drop-down: the chosen option's label, a list
// marking it "SELECTED", closed by a press outside or Escape.
import { useEffect, useRef, useState } from "preact/hooks";
import type { AssistantOption } from "../../modules/assistant-project-scope/index";

export function DetachedDropdown({
  label,
  value,
  options,
  onChange,
}: {
  label: string;
  value: string;
  options: readonly AssistantOption[];
  onChange(v: string): void;
}) {
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const down = (e: MouseEvent) => {
      if (!root.current?.contains(e.target as Node)) setOpen(false);
    };
    const key = (e: KeyboardEvent) => e.key === "Escape" && setOpen(false);
    document.addEventListener("mousedown", down);
    document.addEventListener("keydown", key);
    return () => {
      document.removeEventListener("mousedown", down);
      document.removeEventListener("keydown", key);
    };
  }, [open]);
  const shown = options.find((o) => o.value === value)?.label ?? options[0]?.label ?? "None";
  return (
    <div class="da-dropdown" ref={root}>
      <button type="button" class="da-select" aria-haspopup="listbox" aria-expanded={open} aria-label={label} onClick={() => setOpen(!open)}>
        <span class="da-dim">{label}</span> <span>{shown}</span> ▾
      </button>
      {open ? (
        <div class="da-list" role="listbox" aria-label={label}>
          {options.map((o) => (
            <button
              key={o.value}
              type="button"
              role="option"
              aria-selected={o.value === value}
              disabled={o.disabled}
              onClick={() => {
                onChange(o.value);
                setOpen(false);
              }}
            >
              <span>{o.label}</span>
              {o.value === value ? <span class="da-selected">SELECTED</span> : null}
            </button>
          ))}
        </div>
      ) : null}
    </div>
  );
}
