// The agent tracker strip drawn under the Full cockpit, under the HALO gauge
// and in the Ghost readout: two rows of 5-hour and 7-day cells.
import type { JSX } from "preact";
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { usePageVisible } from "../../runtime/index";
import { trackerStripRows, useAgentUsage, useResetTrackers, type CellState, type StripCell, type StripRow } from "../agent-tracker-strip/index";

export interface AgentTrackerStripProps {
  variant?: "full" | "halo" | "ghost";
  style?: JSX.CSSProperties;
  onExpandedCountChange?: (count: number) => void;
  compact?: boolean;
  liveTelemetryEnabled?: boolean;
}

const TEXT_ALPHA: Record<CellState, number> = { grounded: 0.74, manual: 0.62, stale: 0.38, rolled: 0.38, idle: 0.26 };
const DETAIL_ALPHA: Record<CellState, number> = { grounded: 0.34, manual: 0.3, stale: 0.24, rolled: 0.24, idle: 0.18 };

function Cell({ cell, color, summaryOnly }: { cell: StripCell; color: string; summaryOnly: boolean }) {
  return (
    <span style={{ display: "inline-flex", gap: "4px", alignItems: "baseline", whiteSpace: "nowrap" }}>
      <span style={{ fontWeight: 700, color, opacity: 0.66 }}>{cell.chip}</span>
      <span style={{ color: `rgba(255,255,255,${TEXT_ALPHA[cell.state]})` }}>{summaryOnly ? cell.summary : cell.text}</span>
      {!summaryOnly && cell.detail !== null && (
        <span
          style={
            cell.estimate
              ? { fontStyle: "italic", color: "rgba(217,164,65,0.78)", textDecoration: "underline dashed" }
              : { color: `rgba(255,255,255,${DETAIL_ALPHA[cell.state]})` }
          }
        >
          {cell.detail}
        </span>
      )}
    </span>
  );
}

export function AgentTrackerStrip(props: AgentTrackerStripProps) {
  const variant = props.variant ?? "full";
  const live = props.liveTelemetryEnabled === true;
  const { usage } = useAgentUsage(live);
  const { store } = useResetTrackers();
  const [now, setNow] = useState(() => Date.now());
  const [expanded, setExpanded] = useState<Record<string, boolean>>({});
  // Demo modes join no manual trackers: only the demo usage is shown.
  const rows: StripRow[] = useMemo(() => trackerStripRows(live ? store.trackers : [], usage, now), [live, store, usage, now]);
  const fastTick = rows.some((r) => r.needsSecondTick);

  // The countdowns tick only while the page shows; showing it again brings
  // them up to date at once.
  const visible = usePageVisible();
  useEffect(() => {
    if (!visible) return undefined;
    setNow(Date.now());
    const timer = setInterval(() => setNow(Date.now()), fastTick ? 1000 : 30000);
    return () => clearInterval(timer);
  }, [fastTick, visible]);

  const expandedCount = rows.filter((r) => expanded[r.id]).length;
  // The latest callback, so a parent passing a new function each render
  // does not see a spurious 0 between two counts.
  const report = useRef(props.onExpandedCountChange);
  report.current = props.onExpandedCountChange;
  useEffect(() => {
    report.current?.(expandedCount);
  }, [expandedCount]);
  useEffect(() => () => report.current?.(0), []);

  const font = { fontFamily: "var(--vexa-font-mono)" };
  if (variant === "full") {
    return (
      <div
        data-agent-tracker-strip="full"
        title={rows.map((r) => r.title).join("\n")}
        style={{
          ...font,
          display: "flex",
          gap: "18px",
          padding: "4px 12px 3px",
          borderTop: "1px solid rgba(255,255,255,0.08)",
          fontSize: "8.5px",
          ...props.style,
        }}
      >
        {rows.map((r) => (
          <span key={r.id} style={{ display: "inline-flex", gap: "8px", alignItems: "baseline" }}>
            <span style={{ letterSpacing: "1.6px", opacity: 0.62, color: "#E2E8F0" }}>{r.label}</span>
            <Cell cell={r.session} color={r.color} summaryOnly={false} />
            <Cell cell={r.weekly} color={r.color} summaryOnly={false} />
          </span>
        ))}
      </div>
    );
  }
  if (variant === "halo") {
    return (
      <div data-agent-tracker-strip="halo" style={{ ...font, display: "flex", flexDirection: "column", alignItems: "center", fontSize: "8px", ...props.style }}>
        {rows.map((r) => (
          <span key={r.id} title={r.title} style={{ display: "inline-flex", gap: "6px" }}>
            <span style={{ opacity: 0.62, color: "#E2E8F0" }}>{r.label}</span>
            <Cell cell={r.session} color={r.color} summaryOnly={false} />
            <Cell cell={r.weekly} color={r.color} summaryOnly={false} />
          </span>
        ))}
      </div>
    );
  }
  return (
    <div
      data-agent-tracker-strip="ghost"
      style={{ ...font, display: "flex", flexDirection: "column", gap: "4px", fontSize: props.compact ? "8px" : "9.5px", ...props.style }}
    >
      {rows.map((r) => {
        const open = expanded[r.id] === true;
        const toggle = () => setExpanded((e) => ({ ...e, [r.id]: !open }));
        return (
          <div
            key={r.id}
            role="button"
            tabIndex={0}
            aria-label={`${r.title}. ${open ? "Expanded. Activate to collapse reset details." : "Collapsed. Activate to expand reset details."}`}
            onClick={toggle}
            onKeyDown={(event) => {
              if (event.key === "Enter" || event.key === " ") {
                event.preventDefault();
                toggle();
              }
            }}
          >
            <span style={{ display: "inline-flex", gap: "6px" }}>
              <span style={{ opacity: 0.62, color: "#E2E8F0" }}>{r.short}</span>
              <Cell cell={r.session} color={r.color} summaryOnly />
              <Cell cell={r.weekly} color={r.color} summaryOnly />
            </span>
            {open && (
              <div style={{ borderLeft: `2px solid ${r.color}`, paddingLeft: "6px", color: "rgba(255,255,255,0.5)" }}>
                <div>{r.session.reset}</div>
                <div>{r.weekly.reset}</div>
              </div>
            )}
          </div>
        );
      })}
    </div>
  );
}
