// The Ghost's data lines: a label and a value per line, the CONTEXT value
// with its pinned-source badge and escalation glow, the spend-delta chip.
// A value longer than its column (a model with its source, a page title)
// wraps under itself instead of being cut; rows are set a little tighter
// than the font's own line height so five lines and one wrapped value
// still fit the window. Values too long for that are held to fewer rows
// (useLineFit), their full text in their own title.
import { useRef } from "preact/hooks";
import type { GhostLine } from "../../modules/ghost-surface-state/index";
import type { Density } from "./density";
import { useLineFit } from "./useLineFit";

const CONTEXT_KINDS = new Set(["ctxPressure", "ctxState", "ctxReason", "ctxIdentity", "ctxSignal", "ctxPage", "ctxTitle", "ctxAge", "ctxScore"]);

function PinBadge({ badge }: { badge: NonNullable<GhostLine["pinnedSource"]> }) {
  const missing = badge.tone === "missing";
  const stale = badge.tone === "attention";
  return (
    <span
      data-pin-badge={badge.label}
      title={badge.tooltip}
      style={{
        color: missing ? "#64748B" : stale ? "#FCD34D" : "#93C5FD",
        opacity: missing ? 0.6 : 1,
        textShadow: stale ? "0 0 6px rgba(252,211,77,0.6)" : undefined,
        marginRight: "4px",
      }}
    >
      ⌖
    </span>
  );
}

export function GhostLinesView({ lines, density, escalated, animate }: { lines: GhostLine[]; density: Density; escalated: boolean; animate: boolean }) {
  const list = useRef<HTMLDivElement | null>(null);
  const fit = useLineFit(list, `${density.valueSize}\u0000${lines.map((l) => `${l.kind}=${l.display}`).join("\u0000")}`);
  return (
    <div ref={list} data-ghost-lines-list="true" style={{ display: "flex", flexDirection: "column", gap: `${density.lineGap}px` }}>
      {lines.map((l) => {
        const context = CONTEXT_KINDS.has(l.kind);
        const glow = l.kind === "ctxPressure" && escalated && animate;
        const held = fit.cap !== null && fit.held.includes(l.kind);
        return (
          <div
            key={l.kind}
            data-line={l.kind}
            title={l.title}
            style={{ display: "flex", alignItems: "baseline", gap: `${context ? density.contextRowGap : density.rowGap}px`, minWidth: 0, lineHeight: 1.2 }}
          >
            <span
              data-line-label="true"
              style={{
                fontSize: `${density.labelSize}px`,
                letterSpacing: "0.12em",
                color: l.accentLabel ? "#93C5FD" : "#64748B",
                minWidth: `${context ? density.contextLabelWidth : density.labelWidth}px`,
                flex: "0 0 auto",
              }}
            >
              {l.label}
            </span>
            <span
              data-line-value="true"
              data-escalated={l.kind === "ctxPressure" ? String(escalated) : undefined}
              data-value-rows={held ? String(fit.cap) : undefined}
              title={held ? l.display : undefined}
              style={{
                fontSize: `${density.valueSize}px`,
                fontWeight: 600,
                color: l.color,
                overflowWrap: "anywhere",
                minWidth: 0,
                ...(held ? { display: "-webkit-box", WebkitBoxOrient: "vertical", WebkitLineClamp: fit.cap ?? undefined, overflow: "hidden" } : {}),
                animation: glow ? "ghost-glow 850ms ease-in-out 2" : undefined,
              }}
            >
              {l.pinnedSource ? <PinBadge badge={l.pinnedSource} /> : null}
              {l.display}
            </span>
            {l.chip?.hasDelta ? (
              <span data-spend-delta="true" title={l.chip.title} style={{ fontSize: `${density.labelSize}px`, color: "#93C5FD", flex: "0 0 auto" }}>
                {l.chip.display}
              </span>
            ) : null}
          </div>
        );
      })}
    </div>
  );
}
