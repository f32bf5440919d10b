// The Agent preset's quota rows: Codex and Claude Code, each with its
// 5-hour and 7-day window, from the tracker strip's cells. Values stay
// source-native; a window without a reading is unavailable, never 0%.
import type { StripCell, StripRow } from "../../modules/agent-tracker-strip/index";

export type QuotaTone = "value" | "crit" | "stale" | "manual" | "unknown";

export interface QuotaRow {
  key: string;
  provider: string;
  color: string;
  window: "5H" | "7D";
  primary: string;
  qualifier: string;
  tone: QuotaTone;
  tooltip: string;
  spoken: string;
}

export const QUOTA_COLORS: Record<QuotaTone, string> = {
  value: "#CBD5E1",
  crit: "#F87171",
  stale: "rgba(148,163,184,0.7)",
  manual: "rgba(148,163,184,0.7)",
  unknown: "#64748B",
};

const AGENTS: Record<string, { label: string; name: string }> = {
  codex: { label: "CODEX", name: "Codex" },
  "claude-code": { label: "CLAUDE", name: "Claude Code" },
};

function usedAtLeastFull(text: string): boolean {
  const m = /^(\d+)% used$/.exec(text);
  return m !== null && Number(m[1]) >= 100;
}

function quotaCell(row: StripRow, cell: StripCell, demo: boolean): QuotaRow {
  const agent = AGENTS[row.id] ?? { label: row.short, name: row.label };
  const windowName = cell.chip === "5H" ? "5-hour" : "weekly";
  const semantics = `${agent.name} reports ${cell.text.endsWith("left") ? "remaining" : "used"}`;
  let primary = "—";
  let qualifier = "unavailable";
  let tone: QuotaTone = "unknown";
  let lines: string[] = ["No reading for this window — unavailable, never assumed 0%"];
  switch (cell.state) {
    case "grounded":
      primary = cell.text;
      tone = usedAtLeastFull(cell.text) ? "crit" : "value";
      qualifier = cell.detail === "window end unknown" ? "end unknown" : (cell.detail ?? "");
      lines = [
        `${cell.text} — current reading (${semantics})`,
        cell.detail === "not started"
          ? "Window not started yet: no reset countdown"
          : cell.detail === "window end unknown"
            ? "Window end unknown"
            : `Resets ${cell.reset.replace(/^\S+ /, "")}`,
      ];
      break;
    case "stale":
      primary = cell.text;
      tone = "stale";
      qualifier = cell.detail?.replace(/^last observed /, "") || "stale";
      lines = [`Last observed ${cell.text} (${cell.detail ?? "time unknown"}) — not current`, `Current value unknown until a new reading (${semantics})`];
      break;
    case "rolled":
      qualifier = `reset · was ${cell.text}`;
      lines = ["Current remaining unknown — the window reset after the last reading", `Before the reset: ${cell.text}`];
      break;
    case "manual":
      primary = cell.text;
      tone = "manual";
      qualifier = "manual";
      lines = ["Operator-set manual reset timer — not a measured reading", `Manual reset ${cell.reset.replace(/^\S+ /, "").replace(/ · MANUAL$/, "")}`];
      break;
    default:
      break;
  }
  const tooltip = [
    demo ? "SYNTHETIC DEMO DATA — not your account" : "",
    `${agent.name} · ${windowName} window`,
    ...lines,
    `Source: ${row.sourceLabel} (${row.mechanism})`,
  ]
    .filter((x) => x !== "")
    .join("\n");
  return {
    key: `${row.id}-${cell.chip}`,
    provider: agent.label,
    color: row.color,
    window: cell.chip,
    primary,
    qualifier,
    tone,
    tooltip,
    spoken: `${agent.name} ${windowName}: ${primary === "—" ? "unavailable" : primary}${qualifier ? `, ${qualifier}` : ""}`,
  };
}

export function agentQuotaRows(rows: readonly StripRow[], demo: boolean): QuotaRow[] {
  return rows.flatMap((row) => [quotaCell(row, row.session, demo), quotaCell(row, row.weekly, demo)]);
}
