// The Agent preset's rows: Codex and Claude Code quota windows from the
// agent usage and the manual reset trackers, on a 15 s clock while shown.
import { useEffect, useMemo, useState } from "preact/hooks";
import { trackerStripRows, useAgentUsage, useResetTrackers } from "../../modules/agent-tracker-strip/index";
import { agentQuotaRows, QUOTA_COLORS } from "./agent-quota";

export const AGENT_ROWS_CLOCK_MS = 15_000;

export function AgentQuotaRows({ live, visible, compact }: { live: boolean; visible: boolean; compact: boolean }) {
  const { usage } = useAgentUsage(live && visible);
  const { store } = useResetTrackers();
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!visible) return undefined;
    setNow(Date.now());
    const timer = setInterval(() => setNow(Date.now()), AGENT_ROWS_CLOCK_MS);
    return () => clearInterval(timer);
  }, [visible]);
  const rows = useMemo(() => agentQuotaRows(trackerStripRows(live ? store.trackers : [], usage, now), !live), [live, store, usage, now]);
  const font = compact ? "10px" : "12px";
  return (
    <div data-agent-rows="true" style={{ display: "flex", flexDirection: "column", gap: compact ? "3px" : "5px" }}>
      {rows.map((r) => (
        <div key={r.key} data-quota-row={r.key} title={r.tooltip} style={{ display: "flex", alignItems: "baseline", gap: "6px", fontSize: font }}>
          <span style={{ position: "absolute", width: "1px", height: "1px", overflow: "hidden", clip: "rect(0 0 0 0)" }}>{r.spoken}</span>
          <span aria-hidden="true" style={{ color: r.color, fontSize: compact ? "8px" : "9px", fontWeight: 700, minWidth: compact ? "42px" : "50px" }}>
            {r.provider}
          </span>
          <span aria-hidden="true" style={{ color: "#64748B", fontSize: compact ? "8px" : "9px", minWidth: "18px" }}>
            {r.window}
          </span>
          <span aria-hidden="true" style={{ color: QUOTA_COLORS[r.tone], fontWeight: 600 }}>
            {r.primary}
          </span>
          <span
            aria-hidden="true"
            style={{ color: "#64748B", fontSize: compact ? "8px" : "9px", overflow: "hidden", textOverflow: "ellipsis", whiteSpace: "nowrap" }}
          >
            {r.qualifier}
          </span>
        </div>
      ))}
    </div>
  );
}
