// The app health view that stands in for the lines after a health copy; a
// click or Enter, Space or Escape returns to the lines.
import type { AppHealthRow } from "../../modules/ghost-surface-state/index";

const HEALTH_COLORS = { ok: "#6EE7B7", warning: "#FCD34D", critical: "#F87171", muted: "#94A3B8" } as const;

export function ghostHealthView(rows: AppHealthRow[], copied: boolean, labelSize: number, onClose: () => void) {
  return (
    // biome-ignore lint/a11y/useSemanticElements: a button holds phrasing content only, and the rows are blocks
    <div
      data-ghost-health="true"
      data-health-copied={String(copied)}
      data-no-drag="true"
      role="button"
      tabIndex={0}
      onClick={onClose}
      onKeyDown={(event) => {
        if (event.key === "Enter" || event.key === " " || event.key === "Escape") {
          event.preventDefault();
          onClose();
        }
      }}
      style={{ flex: "1 1 auto", minHeight: 0, outline: "none", cursor: "pointer", fontSize: `${labelSize}px` }}
    >
      {rows.map((row) => (
        <div key={row.id} data-health-row={row.id} data-tone={row.tone} title={row.title} style={{ display: "flex", gap: "6px", whiteSpace: "nowrap" }}>
          <span style={{ color: "#64748B", width: "52px" }}>{row.label}</span>
          <span style={{ color: HEALTH_COLORS[row.tone], overflow: "hidden", textOverflow: "ellipsis" }}>{row.display}</span>
        </div>
      ))}
      <div style={{ color: "#64748B", marginTop: "3px", fontSize: "7px" }}>↩ CLICK TO RETURN TO GHOST</div>
    </div>
  );
}
