// The Session Replay view: recent model requests as a timeline with a detail
// card, and a replay that steps through them. Live shows the service's
// persisted history; the demo modes the demo engine's calls, with no request.
import { memo } from "preact/compat";
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { getReplayRecent, SERVICE } from "../../../runtime/index";
import {
  costText,
  demoReplayRows,
  entranceDelays,
  keptSelection,
  latencyPercents,
  liveReplayRows,
  REPLAY_LOAD_FAILED,
  ReplayPlayback,
  replayAnswer,
  replayEmptyState,
  replaySubtitle,
  rowTime,
  sourceOf,
  tokensText,
  type ReplayRow,
} from "./replay";
import { REPLAY_STYLES } from "./styles";

// Memoised: it shows no clock, so the main window's redraws (its clock, the
// provider state's demo steps) leave it alone; a new demo record redraws it.
export const SessionReplayView = memo(function SessionReplayView({ appMode, demoActivity }: { appMode: string; demoActivity: unknown }) {
  const live = appMode === "live";
  const [rows, setRows] = useState<ReplayRow[]>([]);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [playing, setPlaying] = useState(false);
  const rowsRef = useRef(rows);
  rowsRef.current = rows;
  const loadSeq = useRef(0);
  const delays = useRef(new Map<string, number>());
  delays.current = entranceDelays(delays.current, rows);
  const player = useMemo(
    () =>
      new ReplayPlayback(
        (i) => setSelectedId(rowsRef.current[i]?.id ?? null),
        (p) => setPlaying(p),
      ),
    [],
  );

  useEffect(() => () => player.stop(), []);

  useEffect(() => {
    const seq = ++loadSeq.current;
    if (!live) {
      const next = demoReplayRows(appMode, demoActivity, Date.now());
      setLoading(false);
      setError(null);
      setRows(next);
      setSelectedId((id) => keptSelection(next, id));
      return;
    }
    setLoading(true);
    setError(null);
    void (async () => {
      let outcome: { entries: unknown[] } | { error: string };
      try {
        const response = await getReplayRecent(SERVICE);
        outcome = await replayAnswer(response);
      } catch {
        outcome = { error: REPLAY_LOAD_FAILED };
      }
      if (seq !== loadSeq.current) return;
      setLoading(false);
      if ("error" in outcome) {
        setRows([]);
        setSelectedId(null);
        setError(outcome.error);
        return;
      }
      const next = liveReplayRows(outcome.entries, Date.now());
      setRows(next);
      setSelectedId(next[0]?.id ?? null);
    })();
  }, [appMode, demoActivity]);

  useEffect(() => {
    if (rows.length === 0) player.stop();
  }, [rows.length]);

  const percents = latencyPercents(rows);
  const selected = rows.find((r) => r.id === selectedId) ?? null;
  const empty = replayEmptyState(appMode, error);
  return (
    <div class="sr-container" data-testid="replay-view">
      <style>{REPLAY_STYLES}</style>
      <header class="sr-header">
        <div>
          <h2 class="sr-title">SESSION REPLAY</h2>
          <p class="sr-sub" data-testid="replay-subtitle">
            {replaySubtitle(appMode, rows.length, loading, error)}
          </p>
        </div>
        <button type="button" class="sr-play-btn" disabled={rows.length === 0 || loading} onClick={() => (playing ? player.stop() : player.start(rows.length))}>
          {playing ? "⏸ PAUSE" : "▶ REPLAY ALL"}
        </button>
      </header>
      {rows.length === 0 ? (
        <div class="sr-empty-state" data-testid="replay-empty">
          <div class="sr-empty-title">{empty.title}</div>
          <p class="sr-empty-copy">{empty.text}</p>
        </div>
      ) : (
        <div class="sr-body">
          <div class="sr-timeline" data-testid="replay-timeline">
            {rows.map((r, i) => (
              <button
                key={r.id}
                type="button"
                class={`sr-row${r.id === selectedId ? " active" : ""}${r.cached ? " cached" : ""}`}
                style={{ animationDelay: `${delays.current.get(r.id) ?? 0}s` }}
                data-row-id={r.id}
                onClick={() => setSelectedId(r.id)}
              >
                <span class="sr-row-time">{rowTime(r.timestamp)}</span>
                <span class="sr-row-dot" style={{ background: r.color }} />
                <span class="sr-row-model">{r.model}</span>
                {r.cached ? <span class="sr-cache-badge">CACHED</span> : null}
                {r.isAssistant ? <span class="sr-assist-badge">ASSIST</span> : null}
                <span class="sr-row-bar-track">
                  <span class="sr-row-bar" style={{ width: `${percents[i]}%`, background: r.color }} />
                </span>
                <span class="sr-row-latency">{`${Math.round(r.latencyMs)}ms`}</span>
                <span class="sr-row-cost" style={{ color: r.cached ? "#10B981" : "#C084FC" }}>
                  {costText(r.cost)}
                </span>
              </button>
            ))}
          </div>
          {selected ? <ReplayDetail row={selected} /> : <div class="sr-detail" />}
        </div>
      )}
    </div>
  );
});

function ReplayDetail({ row }: { row: ReplayRow }) {
  const source = sourceOf(row);
  const facts: [string, string, string?][] = [
    ["LATENCY", `${Math.round(row.latencyMs)}ms`],
    ["INPUT TOKENS", tokensText(row.inputTokens)],
    ["OUTPUT TOKENS", tokensText(row.outputTokens)],
    ["COST", costText(row.cost)],
    ["PROVIDER", row.provider.toUpperCase(), row.color],
    ["CACHE HIT", row.cached ? "YES" : "NO", row.cached ? "#10B981" : "#EF4444"],
    ["SOURCE", source.label, source.color],
  ];
  return (
    <aside class="sr-detail" data-testid="replay-detail">
      <div class="sr-detail-model">{row.model}</div>
      <div class="sr-detail-project">{row.project}</div>
      <dl class="sr-detail-facts">
        {facts.map(([label, value, color]) => (
          <div key={label} class="sr-detail-fact">
            <dt>{label}</dt>
            <dd style={color ? { color } : undefined}>{value}</dd>
          </div>
        ))}
      </dl>
    </aside>
  );
}
