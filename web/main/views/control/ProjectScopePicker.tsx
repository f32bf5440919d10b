// A picker for the cockpit project scope: a button naming the chosen
// project and a list under it. It closes on a choice, a press outside,
// Escape, and when the window is resized; the list sits in the page's flow
// under its button, so a scroll carries it along instead of closing it.
import { useEffect, useRef, useState } from "preact/hooks";

export interface ProjectScopePickerProps {
  value: string;
  options: readonly { name: string; active: boolean }[];
  onChange(name: string): void;
  accent?: string;
  emptyLabel?: string;
  emptyDetail?: string;
  allowEmpty?: boolean;
  railLabel?: string;
}

export function ProjectScopePicker({
  value,
  options,
  onChange,
  accent = "#6EE7B7",
  emptyLabel = "No cockpit project scope",
  emptyDetail = "Project-aware presets and cells stay honest until a scope is selected",
  allowEmpty = true,
  railLabel = "PROJECT",
}: ProjectScopePickerProps) {
  const [open, setOpen] = useState(false);
  const [width, setWidth] = useState(280);
  const root = useRef<HTMLDivElement>(null);
  const chosen = options.find((o) => o.name === value) ?? null;
  const color = value !== "" ? accent : allowEmpty ? "#A5B4FC" : "#FDBA74";
  const detail = value !== "" ? (chosen?.active === false ? "Inactive project still selectable" : "Active project scope") : emptyDetail;

  useEffect(() => {
    if (!open) return;
    const close = () => setOpen(false);
    const onPress = (event: MouseEvent) => {
      if (root.current && !root.current.contains(event.target as Node)) close();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") close();
    };
    document.addEventListener("mousedown", onPress);
    document.addEventListener("keydown", onKey);
    window.addEventListener("resize", close);
    return () => {
      document.removeEventListener("mousedown", onPress);
      document.removeEventListener("keydown", onKey);
      window.removeEventListener("resize", close);
    };
  }, [open]);

  const choose = (name: string) => {
    onChange(name);
    setOpen(false);
  };
  const rows = [...(allowEmpty ? [{ name: "", active: true }] : []), ...options];
  return (
    <div class="ctl-picker" ref={root}>
      <button
        type="button"
        aria-haspopup="listbox"
        aria-expanded={open ? "true" : "false"}
        style={{ borderColor: color, color, textAlign: "left" }}
        onClick={(event) => {
          setWidth(Math.max(280, (event.currentTarget as HTMLElement).offsetWidth));
          setOpen(!open);
        }}
      >
        <span class="ctl-kicker" style={{ color }}>
          {railLabel}
        </span>{" "}
        <strong>{value !== "" ? value : emptyLabel}</strong>
        <small style={{ display: "block", color: "#A59BC9" }}>{detail}</small>
      </button>
      {open ? (
        <div class="ctl-picker-list" role="listbox" aria-label="Cockpit project scope" style={{ width: `${width}px` }}>
          <div class="ctl-kicker">COCKPIT PROJECT SCOPE</div>
          {rows.map((row) => {
            const tag = row.name === "" ? "CLEAR" : row.name === value ? "SELECTED" : row.active ? "ACTIVE" : "INACTIVE";
            return (
              <button
                type="button"
                role="option"
                aria-selected={row.name === value ? "true" : "false"}
                class="ctl-picker-row"
                key={row.name || "\u0000"}
                onClick={() => choose(row.name)}
              >
                <span>{row.name === "" ? emptyLabel : row.name}</span>
                <span class="ctl-chip">{tag}</span>
              </button>
            );
          })}
        </div>
      ) : null}
    </div>
  );
}
