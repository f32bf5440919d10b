// The terminal-styled feed of what the service reports: the recent events
// once, then new ones over the event stream (the browser's own reconnect
// resumes after the last event received). Demo modes merge in the demo
// engine's simulated calls; every line of theirs is tagged as demo.
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { API_BASE, getTerminalRecent, SERVICE, withStreamToken } from "../../../runtime/index";
import {
  demoEvents,
  feedMode,
  feedState,
  levelColor,
  lineTime,
  modeLabel,
  parseStreamMessage,
  receivedList,
  recentAnswer,
  shownEvents,
  streamPath,
  TAGS,
  tagOf,
  withStreamed,
  type FetchState,
  type StreamState,
  type TerminalEvent,
} from "./feed";
import { TERMINAL_STYLES } from "./styles";

// The "alerts" view: the terminal and system feed under its mode's heading.
export function TerminalView({ appMode, demoActivity }: { appMode: string; demoActivity: unknown }) {
  const mode = feedMode(appMode);
  const live = mode === "live";
  const [recent, setRecent] = useState<TerminalEvent[]>([]);
  const [streamed, setStreamed] = useState<TerminalEvent[]>([]);
  const [fetchState, setFetchState] = useState<FetchState>("loading");
  const [streamState, setStreamState] = useState<StreamState>("connecting");
  const box = useRef<HTMLDivElement>(null);

  useEffect(() => {
    setRecent([]);
    setStreamed([]);
    setFetchState("loading");
    setStreamState("connecting");
    let current = true;
    void (async () => {
      try {
        const response = await getTerminalRecent(SERVICE, appMode);
        if (!current) return;
        if (!response.ok) throw new Error(String(response.status));
        let body: unknown = null;
        try {
          body = await response.json();
        } catch {
          body = null;
        }
        if (!current) return;
        setRecent(recentAnswer(body));
        setFetchState("loaded");
      } catch {
        if (current) setFetchState("error");
      }
    })();
    let source: EventSource | null = null;
    try {
      source = new EventSource(withStreamToken(streamPath(API_BASE, appMode)));
      source.onopen = () => current && setStreamState("open");
      source.onerror = () => current && setStreamState("error");
      source.onmessage = (message) => {
        if (!current) return;
        const event = parseStreamMessage(message.data);
        if (event) setStreamed((list) => withStreamed(list, event));
      };
    } catch {
      setStreamState("error");
    }
    return () => {
      current = false;
      source?.close();
    };
  }, [appMode]);

  const received = receivedList(recent, streamed);
  const lines = shownEvents(appMode, received, demoEvents(appMode, demoActivity, Date.now()));
  const state = feedState(appMode, fetchState, streamState, lines.length);
  const label = modeLabel(mode).toUpperCase();
  const lastKey = lines.length ? `${lines.length}:${lines[lines.length - 1].id ?? ""}` : "0";

  // To the end on every new line. A box that holds its end in place (see
  // styles.ts) is already there unless it was scrolled back: its end is its
  // scroll origin, and even a clamped assignment can move it by a rounded pixel.
  useLayoutEffect(() => {
    const el = box.current;
    if (!el) return;
    if (getComputedStyle(el).flexDirection !== "column-reverse") el.scrollTop = el.scrollHeight;
    else if (el.scrollTop < -1) el.scrollTop = 0;
  }, [lastKey]);

  const heading = appMode === "showcase" ? "SHOWCASE" : appMode === "sandbox" ? "SANDBOX" : "LIVE";
  return (
    <>
      <h2 class="view-heading">{`${heading} TERMINAL & SYSTEM FEED`}</h2>
      <section class="terminal-feed" data-testid="terminal-feed">
        <style>{TERMINAL_STYLES}</style>
        <header class="terminal-head">
          <div>
            <h3>{`${label} TERMINAL FEED`}</h3>
            <small>{live ? "Real-Time System Log" : "Mode-Local Demo Log"}</small>
          </div>
          <span class="terminal-state" data-testid="terminal-state" title={state.detail} style={{ color: state.color }}>
            <i class={state.pulses ? "pulsing" : ""} style={{ background: state.color }} />
            {state.label}
          </span>
        </header>
        {lines.length === 0 ? (
          <div class="terminal-console" data-testid="terminal-console">
            <strong>{`${label} OPERATOR CONSOLE`}</strong>
            <span style={{ color: state.color }}>{state.label}</span>
            <p>{state.detail}</p>
            <div class="terminal-tiles">
              <div>
                <b>GROUNDED EVENTS</b>
                <span>none in current window</span>
              </div>
              <div>
                <b>LIVE API LANE</b>
                <span>{live ? "awaiting API terminal evidence" : "not live mode"}</span>
              </div>
              <div>
                <b>FRONTIER LANE</b>
                <span>separate DOM evidence stream</span>
              </div>
              <div>
                <b>SHELL ACCESS</b>
                <span>not exposed</span>
              </div>
            </div>
          </div>
        ) : null}
        <div class="terminal-box" ref={box} data-testid="terminal-lines">
          <div class="terminal-scroll">
            {lines.map((e, i) => {
              const tag = TAGS[tagOf(e, appMode)];
              return (
                <div key={e.id ?? `line-${i}`} class="terminal-line" data-event-id={e.id}>
                  <span class="terminal-time">{lineTime(e.ts)}</span>
                  <span class="terminal-tag" style={{ color: tag.color, background: tag.background, borderColor: tag.border }}>
                    {tag.label}
                  </span>
                  <span class="terminal-level" style={{ color: levelColor(e.level) }}>{`[${e.level ?? ""}]`}</span>
                  <span class="terminal-msg">{typeof e.msg === "string" ? e.msg : ""}</span>
                </div>
              );
            })}
            <span class="terminal-cursor">█</span>
          </div>
        </div>
      </section>
    </>
  );
}
