// The Ghost's right-click menu: scope, layout, modules, hand-off profile,
// preset, metric lines, diagnostics, presence, restore and hide.
import type { ComponentChildren } from "preact";
import { useState } from "preact/hooks";
import { DETACHED_SELECTOR_SCROLL_CLASS } from "../../modules/detached-scrollbar-theme/index";
import {
  BALANCED_LINES,
  HANDOFF_PROFILES,
  MAX_LINES,
  MENU_LABELS,
  MORE_LINES,
  PRESETS,
  PRESET_DESCRIPTIONS,
  exportHistoryLabel,
  type CheckedEvidence,
  type GhostPrefsState,
  type LineKind,
  type SourceEvidenceDiagnostics,
} from "../../modules/ghost-surface-state/index";
import type { ProofCopyStatus } from "./useSourceEvidence";

export const MENU_TITLES = {
  compact:
    "A smaller Ghost: narrower window, tighter spacing, smaller ring and type. Same readings, actions and tooltips. Toggle off here to return to the standard size.",
  tracker:
    "Compact Codex / Claude Code 5-hour + 7-day usage rows under the data lines. Values stay source-native; unknown shows as dashes, never zero. Hidden while the Agent preset shows the same quotas at full size.",
  profileBadge: "Show the compact handoff-profile token (EARLY / BALANCED / DUMPSTER) in the Ghost header.",
  diagnostics: "Proof and evidence diagnostics. These are developer-facing tools, not part of normal Ghost use.",
  copyProof: "Copy context/source proof evidence. Lower-bound evidence is not full transcript truth.",
  attach: "Attach historical ChatGPT export evidence for CTX proof only; it does not drive live readiness.",
  clear: "Clear the attached historical ChatGPT export evidence for this monitored page.",
  quiet: "Fade Ghost to near-invisible while everything is calm. It wakes instantly on hover, open menus, action feedback, and any WATCH or HANDOFF state.",
  // The desktop's reduced-motion setting is what turns motion off here.
  motion:
    "Ornamental motion: the HANDOFF NOW cue, the over-the-window burst and boing, the breathing halo and the spend fade. Turn off to keep Ghost still; states and numbers never change. The desktop's Reduce Motion setting always turns these off.",
  agentLines: "The Agent preset shows fixed Codex / Claude Code quota rows. Choose another preset to edit metric lines.",
  auto: "Follow the provider page: when its project identity exactly matches a configured Vexa project, Ghost scopes to it; otherwise Ghost shows Overview.",
  noProject: "Only records attributed to no project in this mode.",
  copyOpen:
    "Open the grounded provider/project-aware new thread and paste your copied handoff into its input box via the Vexa-Tracker extension. Your clipboard is never modified and nothing is ever sent automatically.",
  appHealth: "Copy the full App Health snapshot to the clipboard and briefly show a minimal health view inside Ghost.",
  allProjects: "Every project in this mode, excluding no-project records (Overview includes those too).",
} as const;

export interface MenuProject {
  name: string;
  color: string;
}

export interface MenuWorkflow {
  hotkey: string;
  route: { available: boolean; open_url: string; reason: string };
  lastKind: string;
  lastMessage: { message: string; detail: string } | null;
  pinned: boolean;
  pinEligible: boolean;
  onCopyOpen: () => void;
  onAsk: () => void;
  onOpenTarget: () => void;
  onOpenThread: () => void;
  onPin: () => void;
  onAppHealth: () => void;
}

const CRITICAL = "#F87171";

function WorkflowSection({ w }: { w: MenuWorkflow }) {
  const message = w.lastMessage?.message ?? "";
  return (
    <Section heading="WORKFLOW">
      <Item
        id="workflow-copy-open"
        label="OPEN TARGET + PASTE COPIED HANDOFF"
        title={MENU_TITLES.copyOpen}
        on={w.lastKind === "copy_open_pending" || w.lastKind === "copy_open_inserted"}
        color={w.lastKind === "copy_open_failed" ? CRITICAL : undefined}
        onClick={w.onCopyOpen}
      />
      <Item
        id="workflow-ask"
        label="ASK CURRENT THREAD FOR HANDOFF"
        title={
          w.route.available
            ? `Paste the saved handoff request into this thread (${w.hotkey}). Nothing is sent.`
            : `Paste into the active WEB page (${w.hotkey}); unavailable pages use the clipboard fallback.`
        }
        on={w.lastKind === "ask_requested"}
        color={w.lastKind === "ask_failed" ? CRITICAL : undefined}
        onClick={w.onAsk}
      />
      <Item
        id="workflow-open-target"
        label="OPEN TARGET CHAT"
        on={message === "CHAT OPENED · CLIPBOARD KEPT"}
        color={message === "OPEN FAILED" ? CRITICAL : undefined}
        onClick={w.onOpenTarget}
      />
      <Item
        id="workflow-open-thread"
        label="OPEN MONITORED THREAD"
        title={
          w.route.available
            ? `Return to the tracked thread (${w.route.reason}). Opens ${w.route.open_url}; nothing is sent or pasted.`
            : `Unavailable: ${w.route.reason}. Ghost never guesses a thread route.`
        }
        disabled={!w.route.available}
        onClick={w.onOpenThread}
      />
      {w.lastMessage ? (
        <div data-workflow-feedback="true" style={{ fontSize: "7px", color: "#94A3B8", padding: "2px 5px", lineHeight: 1.4 }}>
          {w.lastMessage.message}
          {w.lastMessage.detail ? ` · ${w.lastMessage.detail}` : ""}
        </div>
      ) : null}
      <Item id="workflow-pin" label={w.pinned ? "UNPIN PAGE" : "PIN CURRENT PAGE"} disabled={!w.pinned && !w.pinEligible} onClick={w.onPin} />
      <Item id="workflow-app-health" label="APP HEALTH" title={MENU_TITLES.appHealth} onClick={w.onAppHealth} />
    </Section>
  );
}

export interface GhostMenuProps {
  workflow: MenuWorkflow;
  prefs: GhostPrefsState;
  trackerOn: boolean;
  projects: MenuProject[];
  autoMatchedName: string;
  activeLines: readonly string[];
  proofLine: string;
  proofStatus: ProofCopyStatus | null;
  evidence: CheckedEvidence | null;
  diagnostics: SourceEvidenceDiagnostics;
  onPrefs: (change: Partial<GhostPrefsState>) => void;
  onPreset: (preset: GhostPrefsState["preset"]) => void;
  onToggleLine: (kind: LineKind) => void;
  onToggleTracker: () => void;
  onCopyProof: () => void;
  onAttach: () => void;
  onClear: () => void;
  onRestore: () => void;
  onHide: () => void;
}

const itemStyle = (active: boolean, disabled: boolean) => ({
  display: "flex",
  alignItems: "center",
  gap: "6px",
  width: "100%",
  background: active ? "rgba(147,197,253,0.10)" : "transparent",
  color: disabled ? "rgba(203,213,225,0.32)" : "#CBD5E1",
  border: "none",
  borderRadius: "4px",
  padding: "3px 5px",
  fontSize: "9px",
  fontFamily: "inherit",
  letterSpacing: "0.05em",
  textAlign: "left" as const,
  cursor: disabled ? "default" : "pointer",
});

function Mark({ kind, on, color }: { kind: "radio" | "toggle"; on: boolean; color?: string }) {
  const fill = on ? (color ?? "#93C5FD") : "transparent";
  return (
    <span
      aria-hidden="true"
      style={{
        width: "7px",
        height: "7px",
        flex: "0 0 auto",
        borderRadius: kind === "radio" ? "50%" : "1px",
        border: `1px solid ${color ?? "rgba(203,213,225,0.6)"}`,
        background: fill,
      }}
    />
  );
}

interface ItemProps {
  label: string;
  title?: string;
  kind?: "radio" | "toggle" | "action";
  on?: boolean;
  disabled?: boolean;
  color?: string;
  id?: string;
  onClick: () => void;
}

function Item({ label, title, kind = "action", on = false, disabled = false, color, id, onClick }: ItemProps) {
  return (
    <button
      type="button"
      data-menu-item={id ?? label}
      data-on={kind === "action" ? undefined : String(on)}
      disabled={disabled}
      aria-disabled={disabled}
      title={title}
      style={itemStyle(on, disabled)}
      onClick={() => !disabled && onClick()}
    >
      {kind !== "action" ? <Mark kind={kind} on={on} color={color} /> : null}
      <span style={{ color: color && !disabled ? color : undefined }}>{label}</span>
    </button>
  );
}

function Section({ heading, children }: { heading: string; children: ComponentChildren }) {
  return (
    <div data-menu-section={heading} style={{ marginTop: "6px" }}>
      <div style={{ fontSize: "7px", color: "#64748B", letterSpacing: "0.14em", margin: "0 0 2px 5px" }}>{heading}</div>
      {children}
    </div>
  );
}

function Disclosure({ label, title, open, onToggle, id }: { label: string; title?: string; open: boolean; onToggle: () => void; id: string }) {
  return (
    <button type="button" data-menu-item={id} aria-expanded={open} title={title} style={itemStyle(false, false)} onClick={onToggle}>
      <span aria-hidden="true" style={{ width: "7px", color: "#64748B" }}>
        {open ? "▾" : "▸"}
      </span>
      <span>{label}</span>
    </button>
  );
}

export function GhostMenu(props: GhostMenuProps) {
  const { prefs } = props;
  const [more, setMore] = useState(false);
  const [picker, setPicker] = useState(false);
  const [diagnostics, setDiagnostics] = useState(false);
  const scopeKey = prefs.scope === "project" ? "project" : "overview";
  const active = props.activeLines;
  const projectLabel =
    prefs.projectScopeMode === "manual" && prefs.projectName
      ? prefs.projectName
      : prefs.projectScopeMode === "all"
        ? "ALL PROJECTS"
        : prefs.projectScopeMode === "none"
          ? "NO PROJECT"
          : "AUTO";
  const lineItem = (kind: LineKind) => {
    const on = active.includes(kind);
    return (
      <Item
        key={kind}
        id={`line-${kind}`}
        label={MENU_LABELS[kind]}
        kind="toggle"
        on={on}
        disabled={!on && active.length >= MAX_LINES}
        onClick={() => props.onToggleLine(kind)}
      />
    );
  };
  const moreLines = MORE_LINES[scopeKey].filter((k) => !BALANCED_LINES.includes(k));
  return (
    <div
      data-ghost-menu="true"
      data-no-drag="true"
      class={DETACHED_SELECTOR_SCROLL_CLASS}
      role="menu"
      onMouseDown={(e) => e.stopPropagation()}
      style={{
        position: "absolute",
        top: "4px",
        right: "4px",
        bottom: "4px",
        width: "192px",
        maxWidth: "calc(100% - 8px)",
        overflowY: "auto",
        background: "rgba(6,9,19,0.96)",
        border: "1px solid rgba(255,255,255,0.10)",
        borderRadius: "8px",
        padding: "0 4px 6px",
        zIndex: 20,
      }}
    >
      <div
        style={{
          position: "sticky",
          top: 0,
          background: "rgba(6,9,19,0.98)",
          padding: "5px 5px 3px",
          fontSize: "7px",
          color: "#64748B",
          letterSpacing: "0.12em",
        }}
      >
        RIGHT-CLICK AGAIN TO CLOSE
      </div>
      <Section heading="SCOPE">
        <Item label="OVERVIEW" kind="radio" on={prefs.scope === "overview"} onClick={() => props.onPrefs({ scope: "overview" })} />
        <Item label="PROJECT" kind="radio" on={prefs.scope === "project"} onClick={() => props.onPrefs({ scope: "project" })} />
        {prefs.scope === "project" ? (
          <>
            <Disclosure id="project-picker" label={`PROJECT: ${projectLabel}`} open={picker} onToggle={() => setPicker((o) => !o)} />
            {picker ? (
              <div data-project-picker="true" style={{ paddingLeft: "8px" }}>
                <Item
                  id="project-auto"
                  label={props.autoMatchedName ? `AUTO · MATCHED: ${props.autoMatchedName}` : "AUTO"}
                  title={MENU_TITLES.auto}
                  kind="radio"
                  on={prefs.projectScopeMode === "auto"}
                  onClick={() => {
                    props.onPrefs({ projectScopeMode: "auto", projectName: null });
                    setPicker(false);
                  }}
                />
                <Item
                  id="project-none"
                  label="NO PROJECT"
                  title={MENU_TITLES.noProject}
                  kind="radio"
                  on={prefs.projectScopeMode === "none"}
                  onClick={() => {
                    props.onPrefs({ projectScopeMode: "none" });
                    setPicker(false);
                  }}
                />
                <Item
                  id="project-all"
                  label="ALL PROJECTS"
                  title={MENU_TITLES.allProjects}
                  kind="radio"
                  on={prefs.projectScopeMode === "all"}
                  onClick={() => {
                    props.onPrefs({ projectScopeMode: "all" });
                    setPicker(false);
                  }}
                />
                {props.projects.length === 0 ? (
                  <div style={{ fontSize: "8px", color: "#64748B", padding: "3px 5px" }}>No projects available</div>
                ) : (
                  props.projects.map((p) => (
                    <Item
                      key={p.name}
                      id={`project-${p.name}`}
                      label={p.name}
                      title={`Pin Ghost to ${p.name}. Manual scope persists until you change it or return to AUTO.`}
                      kind="radio"
                      color={p.color || undefined}
                      on={prefs.projectScopeMode === "manual" && prefs.projectName === p.name}
                      onClick={() => {
                        props.onPrefs({ projectScopeMode: "manual", projectName: p.name });
                        setPicker(false);
                      }}
                    />
                  ))
                )}
              </div>
            ) : null}
          </>
        ) : null}
      </Section>
      <WorkflowSection w={props.workflow} />
      <Section heading="LAYOUT">
        <Item
          label="COMPACT GHOST"
          title={MENU_TITLES.compact}
          kind="toggle"
          on={prefs.compactGhost}
          onClick={() => props.onPrefs({ compactGhost: !prefs.compactGhost })}
        />
      </Section>
      <Section heading="MODULES">
        <Item label="AGENT TRACKER" title={MENU_TITLES.tracker} kind="toggle" on={props.trackerOn} onClick={props.onToggleTracker} />
      </Section>
      <Section heading="HANDOFF PROFILE">
        {HANDOFF_PROFILES.map((p) => (
          <Item
            key={p.id}
            id={`profile-${p.id}`}
            label={p.label.toUpperCase()}
            title={p.detail}
            kind="radio"
            on={prefs.handoffThresholdProfile === p.id}
            onClick={() => props.onPrefs({ handoffThresholdProfile: p.id })}
          />
        ))}
        <Item
          label="SHOW PROFILE IN HEADER"
          title={MENU_TITLES.profileBadge}
          kind="toggle"
          on={prefs.showProfileBadge}
          onClick={() => props.onPrefs({ showProfileBadge: !prefs.showProfileBadge })}
        />
      </Section>
      <Section heading="PRESET">
        {PRESETS.map((p) => (
          <Item
            key={p}
            id={`preset-${p}`}
            label={p.toUpperCase()}
            title={PRESET_DESCRIPTIONS[p]}
            kind="radio"
            on={prefs.preset === p}
            onClick={() => props.onPreset(p)}
          />
        ))}
      </Section>
      <Section heading="METRICS">
        {prefs.preset === "agent" ? (
          <div data-menu-item="agent-lines" title={MENU_TITLES.agentLines} style={{ fontSize: "8px", color: "#94A3B8", padding: "3px 5px" }}>
            FIXED QUOTA ROWS IN AGENT
          </div>
        ) : (
          <>
            {BALANCED_LINES.map(lineItem)}
            <Disclosure id="more-options" label="MORE OPTIONS" open={more} onToggle={() => setMore((o) => !o)} />
            {more ? <div style={{ paddingLeft: "8px" }}>{moreLines.map(lineItem)}</div> : null}
          </>
        )}
      </Section>
      <div style={{ marginTop: "6px" }}>
        <Disclosure id="diagnostics" label="DIAGNOSTICS" title={MENU_TITLES.diagnostics} open={diagnostics} onToggle={() => setDiagnostics((o) => !o)} />
        {diagnostics ? (
          <div data-diagnostics="true" style={{ paddingLeft: "8px" }}>
            <div data-proof-card="true" style={{ fontSize: "7px", color: "#94A3B8", padding: "3px 5px", lineHeight: 1.4, overflowWrap: "anywhere" }}>
              {props.proofLine}
              {props.proofStatus ? (
                <div data-proof-status="true" style={{ color: props.proofStatus.ok ? "#6EE7B7" : "#F87171" }}>
                  {props.proofStatus.ok ? "CTX PROOF COPIED" : "COPY FAILED"}
                </div>
              ) : null}
            </div>
            <Item label="COPY CONTEXT PROOF SNAPSHOT" title={MENU_TITLES.copyProof} onClick={props.onCopyProof} />
            <Item label="ATTACH CHATGPT EXPORT EVIDENCE" title={MENU_TITLES.attach} onClick={props.onAttach} />
            {props.evidence ? (
              <div data-export-label="true" style={{ fontSize: "8px", color: "#93C5FD", padding: "2px 5px" }}>
                {exportHistoryLabel(props.evidence)}
              </div>
            ) : null}
            <div data-evidence-state={props.diagnostics.state} style={{ fontSize: "7px", color: "#64748B", padding: "2px 5px" }}>
              {props.diagnostics.label}
            </div>
            <Item label="CLEAR CHATGPT EXPORT EVIDENCE" title={MENU_TITLES.clear} disabled={!props.evidence} onClick={props.onClear} />
          </div>
        ) : null}
      </div>
      <Section heading="PRESENCE">
        <Item
          label="QUIET GHOST"
          title={MENU_TITLES.quiet}
          kind="toggle"
          on={prefs.quietGhost}
          onClick={() => props.onPrefs({ quietGhost: !prefs.quietGhost })}
        />
        <Item
          label="GHOST ANIMATIONS"
          title={MENU_TITLES.motion}
          kind="toggle"
          on={prefs.ornamentalMotion}
          onClick={() => props.onPrefs({ ornamentalMotion: !prefs.ornamentalMotion })}
        />
      </Section>
      <div style={{ marginTop: "6px", borderTop: "1px solid rgba(255,255,255,0.08)", paddingTop: "4px" }}>
        <Item id="restore" label="↻ RESTORE DEFAULTS" onClick={props.onRestore} />
        <div style={{ display: "flex", alignItems: "center" }}>
          <Item id="hide" label="HIDE GHOST" onClick={props.onHide} />
          <span style={{ fontSize: "7px", color: "#64748B", whiteSpace: "nowrap", paddingRight: "5px" }}>Ctrl+Shift+G</span>
        </div>
      </div>
    </div>
  );
}
