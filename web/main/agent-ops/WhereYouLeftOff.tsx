// "WHERE YOU LEFT OFF": the latest agent sessions the service observed, one
// card each, with the resume command, the handoff and the details timeline.
// Everything an agent wrote is rendered as text.
import { useEffect, useRef, useState } from "preact/hooks";
import { copyTextWhenReady, getActivityDetails, SERVICE } from "../../runtime/index";
import { asObject as obj, type JsonObject as Json } from "../limits/policy/json";
import { AgentButton, CopyButton, NoticeLine } from "../agent-surface/index";
import {
  ageText,
  detailRows,
  detailsPath,
  handoffOf,
  itemFacts,
  itemHeadline,
  itemSummary,
  itemTitle,
  providerName,
  resumeOffer,
  sessionStatus,
  timelineEntries,
  type StatusTone,
} from "./activity";
import { agentActivityResult } from "../agent-surface/index";
import type { ActivityOverview } from "./useActivityOverview";

const TONES: Record<StatusTone, string> = { amber: "#F59E0B", teal: "#2DD4BF", violet: "#A78BFA", muted: "#9DA3C9" };

type Details = { state: "idle" | "loading" | "failed" } | { state: "loaded"; data: Json };

function SourceBadge({ source }: { source: string }) {
  return <span class="ao-badge">{source}</span>;
}

function ActivityCard({ item, nowMs }: { item: Json; nowMs: number }) {
  const [details, setDetails] = useState<Details>({ state: "idle" });
  const [open, setOpen] = useState(false);
  const [handoff, setHandoff] = useState<"idle" | "preparing" | "copied" | "blocked">("idle");
  const [clipboardFailed, setClipboardFailed] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => void (timer.current && clearTimeout(timer.current)), []);

  const status = sessionStatus(item, nowMs);
  const summary = itemSummary(item);
  const resume = resumeOffer(item);
  const project = obj(item.project);

  const load = async (): Promise<Json | null> => {
    if (details.state === "loaded") return details.data;
    const path = detailsPath(item);
    if (path === null) {
      setDetails({ state: "failed" });
      return null;
    }
    setDetails({ state: "loading" });
    const r = await agentActivityResult<Json>(getActivityDetails(SERVICE, path));
    if (r.ok && r.data) {
      setDetails({ state: "loaded", data: r.data });
      return r.data;
    }
    setDetails({ state: "failed" });
    return null;
  };

  const copyHandoff = async () => {
    setHandoff("preparing");
    const text = load().then((d) => handoffOf(d, item));
    const ok = await copyTextWhenReady(text);
    setHandoff(ok ? "copied" : "blocked");
    setClipboardFailed(!ok);
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => setHandoff("idle"), 2500);
  };

  const toggle = () => {
    const next = !open;
    setOpen(next);
    if (next && details.state !== "loaded") void load();
  };

  const handoffLabel = handoff === "preparing" ? "PREPARING…" : handoff === "copied" ? "COPIED ✓" : handoff === "blocked" ? "COPY BLOCKED" : "COPY HANDOFF";
  const timeline = details.state === "loaded" ? timelineEntries(details.data) : [];

  return (
    <article class="ao-activity" data-testid="activity-card" data-status={status.key}>
      <header>
        <strong class="ao-activity-title">{itemTitle(item)}</strong>
        <span class="ao-status" data-testid="activity-status" style={{ color: TONES[status.tone], borderColor: `${TONES[status.tone]}66` }}>
          {status.label}
          {status.detail ? <small>{` ${status.detail}`}</small> : null}
        </span>
        <small class="ao-muted">{`${typeof project.name === "string" && project.name !== "" ? project.name : "your project"} · ${providerName(item.provider)}`}</small>
      </header>
      <p class="ao-headline">{itemHeadline(item, status, nowMs)}</p>
      {summary.noNote ? (
        <p class="ao-line">
          <b>No summary</b>
          {": Your agent didn't leave a note, so Vexa only knows when it was active."}
        </p>
      ) : (
        summary.lines.map((l) => (
          <p key={l.label} class="ao-line">
            <b>{l.label}</b>
            {`: ${l.text}`}
          </p>
        ))
      )}
      {summary.moreActivity ? <p class="ao-foot">There was more activity after the agent's last note.</p> : null}
      <dl class="ao-facts">
        {itemFacts(item, nowMs).map((f) => (
          <div key={f.label} title={f.title}>
            <dt>{f.label}</dt>
            <dd>
              {f.value} <SourceBadge source={f.source} />
            </dd>
          </div>
        ))}
      </dl>
      <div class="ao-actions">
        {resume ? (
          <>
            <CopyButton label="COPY RESUME COMMAND" text={() => resume.command} testId="copy-resume" />
            <small class="ao-muted">{resume.note}</small>
          </>
        ) : null}
        <AgentButton
          onClick={() => void copyHandoff()}
          disabled={handoff === "preparing"}
          tone={handoff === "blocked" ? "danger" : "ghost"}
          testId="copy-handoff"
        >
          {handoffLabel}
        </AgentButton>
        <AgentButton onClick={toggle} testId="activity-details">{`DETAILS ${open ? "▴" : "▾"}`}</AgentButton>
      </div>
      {clipboardFailed ? <NoticeLine tone="warn">Clipboard unavailable. Open Details to select the handoff information.</NoticeLine> : null}
      {open ? (
        <div class="ao-details" data-testid="activity-details-body">
          <table>
            <tbody>
              {detailRows(item).map((r, i) => (
                <tr key={`${r.label}-${i}`}>
                  <th>{r.label}</th>
                  <td title={r.full}>{r.value}</td>
                  <td>
                    <SourceBadge source={r.source} />
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
          <h5>Timeline</h5>
          {details.state === "loading" || details.state === "idle" ? (
            <p class="ao-muted">Loading details…</p>
          ) : details.state === "failed" ? (
            <p class="ao-muted">
              {"Details couldn't be loaded. "}
              <AgentButton onClick={() => void load()} testId="details-retry">
                RETRY
              </AgentButton>
            </p>
          ) : timeline.length === 0 ? (
            <p class="ao-muted">No timeline entries.</p>
          ) : (
            <ol class="ao-timeline" data-testid="activity-timeline">
              {timeline.map((t, i) => (
                <li key={i}>
                  {`${t.when} · ${t.label}${t.said ? ` · ${t.said}` : ""}`} <SourceBadge source={t.source} />
                </li>
              ))}
            </ol>
          )}
        </div>
      ) : null}
    </article>
  );
}

function itemKey(item: Json, i: number): string {
  return `${String(item.type)}:${String(item.provider)}:${String(item.id ?? i)}`;
}

export function WhereYouLeftOff({ live, overview, nowMs, onNav }: { live: boolean; overview: ActivityOverview; nowMs: number; onNav: (view: string) => void }) {
  if (!live) {
    return (
      <section class="ao-where" data-testid="where-you-left-off">
        <p class="ao-muted">Agent activity is real local data — switch to Live to see it.</p>
      </section>
    );
  }
  const { items, atMs, stale } = overview;
  return (
    <section class="ao-where" data-testid="where-you-left-off">
      <header class="ao-where-head">
        <h4>WHERE YOU LEFT OFF</h4>
        {atMs !== null ? <small class="ao-muted">{`${stale ? "Last updated" : "Updated"} ${ageText(atMs, nowMs)} ago`}</small> : null}
      </header>
      {stale ? (
        <NoticeLine tone="warn" testId="activity-stale">
          {`Vexa's local service isn't reachable right now.${items !== null ? " Showing the last successful snapshot below." : ""}`}
        </NoticeLine>
      ) : null}
      {items === null ? (
        stale ? null : (
          <p class="ao-muted">Checking local agent activity…</p>
        )
      ) : items.length === 0 ? (
        stale ? null : (
          <article class="ao-activity" data-testid="activity-empty">
            <strong>Pick up where your agent left off</strong>
            <p>Connect Claude Code once and Vexa keeps a private, local note of what your agent worked on — what's done, what's left, and how to continue.</p>
            <AgentButton tone="solid" onClick={() => onNav("give_to_agent")} testId="connect-agent">
              CONNECT AN AGENT
            </AgentButton>
          </article>
        )
      ) : (
        items.slice(0, 3).map((item, i) => <ActivityCard key={itemKey(item, i)} item={item} nowMs={nowMs} />)
      )}
    </section>
  );
}
