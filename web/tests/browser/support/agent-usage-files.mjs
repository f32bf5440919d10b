// Agent usage files in a temporary folder as Codex and Claude Code write
// them, for the service's `agent_usage` source: a Codex session with a
// five-hour window 12.5 % used (resets in 90 min) and a seven-day one 40 %
// used, and a Claude Code file with 30 % and 55 % used (resets in 2 h and
// 4 days). Without Codex only the Claude Code file is written.
import { mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export function agentUsageFiles({ codex = true } = {}) {
  const dir = mkdtempSync(join(tmpdir(), "vexa-agent-usage-"));
  const sessions = join(dir, "codex/sessions");
  if (codex) {
    const day = join(sessions, "2026/05/14");
    mkdirSync(day, { recursive: true });
    const limits = {
      primary: { used_percent: 12.5, window_minutes: 300, resets_in_seconds: 5400 },
      secondary: { used_percent: 40, window_minutes: 10080, resets_in_seconds: 3 * 86400 },
    };
    writeFileSync(
      join(day, "rollout-2026-05-14T10-00-00-abc.jsonl"),
      `${JSON.stringify({ timestamp: new Date().toISOString(), type: "event_msg", payload: { type: "token_count", rate_limits: limits } })}\n`,
    );
  }
  const claude = join(dir, "claude-usage.jsonl");
  const secs = Math.floor(Date.now() / 1000);
  writeFileSync(
    claude,
    `${JSON.stringify({ captured_at: secs, five_hour: { used_percent: 30, resets_at: secs + 7200 }, seven_day: { used_percent: 55, resets_at: secs + 4 * 86400 } })}\n`,
  );
  return { codex_sessions_dir: sessions, claude_code_usage_file: claude };
}
