// The app-mode menu of the top bar, rendered into the document body so it is
// never clipped by the frame.
import { createPortal } from "preact/compat";
import { useEffect, useRef, useState } from "preact/hooks";
import type { AppMode } from "../../runtime/index";
import { MODES, modeEntry } from "../core/nav";

export function ModeSwitcher({ appMode, setAppMode }: { appMode: string; setAppMode(mode: AppMode): void }) {
  const [open, setOpen] = useState(false);
  const [place, setPlace] = useState({ top: 0, right: 0 });
  const button = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const current = modeEntry(appMode);

  useEffect(() => {
    if (!open) return;
    const onDown = (event: MouseEvent) => {
      const target = event.target as Node;
      if (!button.current?.contains(target) && !menu.current?.contains(target)) setOpen(false);
    };
    document.addEventListener("mousedown", onDown);
    return () => document.removeEventListener("mousedown", onDown);
  }, [open]);

  const toggle = () => {
    const rect = button.current?.getBoundingClientRect();
    if (rect) setPlace({ top: rect.bottom + window.scrollY + 8, right: window.innerWidth - rect.right });
    setOpen(!open);
  };

  return (
    <>
      <button
        ref={button}
        type="button"
        class="mode-switcher"
        style={{ borderColor: current.colour, color: current.colour }}
        onClick={toggle}
        aria-haspopup="menu"
        aria-expanded={open}
      >
        <span>{current.icon}</span> <span>{current.label}</span>
        <span class="mode-caret" style={{ transform: open ? "rotate(180deg)" : "none" }}>
          ▾
        </span>
      </button>
      {open
        ? createPortal(
            <div ref={menu} class="mode-menu" role="menu" style={{ top: `${place.top}px`, right: `${place.right}px` }}>
              <div class="mode-menu-title">DASHBOARD MODE</div>
              {MODES.map((m) => (
                <button
                  key={m.id}
                  type="button"
                  role="menuitemradio"
                  aria-checked={m.id === current.id}
                  class="mode-menu-item"
                  style={{ borderLeftColor: m.colour }}
                  onClick={() => {
                    setAppMode(m.id);
                    setOpen(false);
                  }}
                >
                  <span>{m.icon}</span>
                  <span class="mode-menu-text">
                    <strong>{m.label}</strong>
                    <small>{m.description}</small>
                  </span>
                  {m.id === current.id ? <span class="mode-menu-dot" style={{ background: m.colour }} /> : null}
                </button>
              ))}
            </div>,
            document.body,
          )
        : null}
    </>
  );
}
