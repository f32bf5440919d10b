// The Ghost's data lines: a label and a value per line, the CONTEXT value
// with its pinned-source badge and escalation glow, the spend-delta chip.
import type { GhostLine } from "../../modules/ghost-surface-state/index";
import type { Density } from "./density";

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
  return (
    <div data-ghost-lines-list="true" style={{ display: "flex", flexDirection: "column", gap: `${density.lineGap}px` }}>
      {lines.map((l) => {
        const context = CONTEXT_KINDS.has(l.kind);
        const glow = l.kind === "ctxPressure" && escalated && animate;
        return (
          <div
            key={l.kind}
            data-line={l.kind}
            title={l.title}
            style={{ display: "flex", alignItems: "baseline", gap: `${context ? density.contextRowGap : density.rowGap}px`, minWidth: 0 }}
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
              style={{
                fontSize: `${density.valueSize}px`,
                fontWeight: 600,
                color: l.color,
                whiteSpace: "nowrap",
                overflow: "hidden",
                textOverflow: "ellipsis",
                minWidth: 0,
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
