// The manual way for any agent: copy an instruction, configure the
// preferences, ask for a debrief, import what the agent wrote back, and
// turn reporting off again.
import { useRef, useState } from "preact/hooks";
import type { ExecutionLane } from "../../../modules/agent-tracker-strip/index";
import {
  AgentButton,
  ChoiceField,
  CopyButton,
  FieldLabel,
  GlassSection,
  InstructionPreview,
  NoticeLine,
  SectionHeader,
  ToggleChip,
  laneLifecycleLabel,
} from "../../shared";
import {
  debriefContextPack,
  debriefPrompt,
  personalisedInstruction,
  questionnaireInstruction,
  recommendedInstruction,
  stopInstruction,
  type DebriefLane,
} from "./instructions";
import { AGENT_NAMES, DETAIL, INCLUDES, PERSISTENCE, TRIGGERS, toggleInclude, toggleTrigger, type GiveToAgentPrefs } from "./prefs";

function debriefLaneOf(lane: ExecutionLane | null): DebriefLane | null {
  if (!lane) return null;
  return {
    name: lane.name,
    agent: lane.agent,
    goal: lane.goal,
    statusLabel: laneLifecycleLabel(lane),
    nextAction: lane.nextAction,
    origin: lane.origin,
    reportProvenance: lane.reportProvenance,
  };
}

function RouteCard({
  step,
  title,
  text,
  children,
  preview,
}: {
  step: string;
  title: string;
  text: string;
  children: preact.ComponentChildren;
  preview?: string;
}) {
  const [open, setOpen] = useState(false);
  return (
    <div class="g2a-card g2a-route">
      <div class="g2a-step">{step}</div>
      <div class="g2a-title">{title}</div>
      <p class="g2a-note">{text}</p>
      {children}
      {preview !== undefined && <AgentButton onClick={() => setOpen(!open)}>{open ? "HIDE" : "PREVIEW"}</AgentButton>}
      {open && preview !== undefined && <InstructionPreview text={preview} />}
    </div>
  );
}

export interface ManualSectionProps {
  prefs: GiveToAgentPrefs;
  stored: boolean;
  changePrefs: (next: GiveToAgentPrefs) => void;
  resetPrefs: () => void;
  clearStoredPrefs: () => boolean;
  lanes: readonly ExecutionLane[];
  importPanel: preact.ComponentChildren;
}

export function ManualSection({ prefs, stored, changePrefs, resetPrefs, clearStoredPrefs, lanes, importPanel }: ManualSectionProps) {
  const configureRef = useRef<HTMLDivElement>(null);
  const [laneId, setLaneId] = useState("");
  const [showPrompt, setShowPrompt] = useState(false);
  const [turnOff, setTurnOff] = useState<string | null>(null);
  const debriefLanes = lanes.filter((l) => l.origin !== "example");
  const lane = debriefLaneOf(debriefLanes.find((l) => l.id === laneId) ?? null);
  const personalised = personalisedInstruction(prefs);
  return (
    <>
      <div class="g2a-routes">
        <RouteCard
          step="01"
          title="Use recommended defaults"
          text="One click. Your agent checks what it can actually set up, tells you its limits, asks before any permanent change, and sends a short Vexa report after meaningful work."
          preview={recommendedInstruction()}
        >
          <CopyButton label="COPY INSTRUCTION" tone="solid" text={recommendedInstruction} />
        </RouteCard>
        <RouteCard
          step="02"
          title="Configure with my agent"
          text="Your agent asks you 4 quick questions — multiple-choice where it can, numbered options otherwise — and returns a setup block you paste below. It only proposes a permanent change; you decide."
          preview={questionnaireInstruction(prefs)}
        >
          <CopyButton label="COPY QUESTIONNAIRE" text={() => questionnaireInstruction(prefs)} />
        </RouteCard>
        <RouteCard
          step="03"
          title="Configure in Vexa"
          text="Pick when and what your agent reports, review the exact instruction, then Give to Agent. Your choices are saved on this device and can be reset any time."
        >
          <AgentButton onClick={() => configureRef.current?.scrollIntoView({ behavior: "smooth", block: "start" })}>CONFIGURE ↓</AgentButton>
        </RouteCard>
      </div>

      <div ref={configureRef}>
        <GlassSection testId="configure-panel">
          <SectionHeader title="Configure in Vexa" note={stored ? "saved on this device" : "defaults · not saved yet"} />
          <div class="g2a-columns">
            <div>
              <FieldLabel text="When to report" />
              <div class="g2a-note">Manual only excludes the others</div>
              {TRIGGERS.map((t) => (
                <ToggleChip
                  key={t.id}
                  label={t.label}
                  testId={`trigger-${t.id}`}
                  checked={prefs.triggers.includes(t.id)}
                  onToggle={() => changePrefs(toggleTrigger(prefs, t.id))}
                />
              ))}
              <FieldLabel text="What to include" />
              {INCLUDES.map((t) => (
                <ToggleChip
                  key={t.id}
                  label={t.label}
                  testId={`include-${t.id}`}
                  checked={prefs.include.includes(t.id)}
                  onToggle={() => changePrefs(toggleInclude(prefs, t.id))}
                />
              ))}
              <ChoiceField
                label="Your agent"
                value={prefs.targetAgent}
                choices={AGENT_NAMES}
                placeholder="Any agent"
                customPlaceholder="Type your agent's name"
                testId="target-agent"
                onChange={(v) => changePrefs({ ...prefs, targetAgent: v })}
              />
              <FieldLabel text="Detail" />
              {DETAIL.map((d) => (
                <ToggleChip key={d.id} kind="radio" label={d.label} checked={prefs.detail === d.id} onToggle={() => changePrefs({ ...prefs, detail: d.id })} />
              ))}
              <FieldLabel text="Persistence" />
              <div class="g2a-note">your agent always asks first</div>
              {PERSISTENCE.map((d) => (
                <ToggleChip
                  key={d.id}
                  kind="radio"
                  label={d.label}
                  checked={prefs.persistence === d.id}
                  onToggle={() => changePrefs({ ...prefs, persistence: d.id })}
                />
              ))}
              <p class="g2a-note">Your agent is used only to word the instruction. Vexa never assumes what your agent can do.</p>
            </div>
            <div>
              <FieldLabel text="Exact instruction — this is what gets copied" />
              <InstructionPreview text={personalised} testId="personalised-instruction" />
              <CopyButton label="GIVE TO AGENT" tone="solid" text={() => personalised} testId="give-to-agent" />
              <AgentButton onClick={resetPrefs}>RESET</AgentButton>
            </div>
          </div>
        </GlassSection>
      </div>

      <GlassSection testId="debrief-panel">
        <SectionHeader title="Agent Debrief" note="optional · end of a session" />
        <p class="g2a-note">At the end of a session, ask your agent what it learned. You review every suggestion; nothing is applied automatically.</p>
        <div class="g2a-columns">
          <div>
            <label>
              <FieldLabel text="Lane to debrief (optional)" />
              <select value={laneId} onChange={(e) => setLaneId((e.currentTarget as HTMLSelectElement).value)}>
                <option value="">No lane — preferences only</option>
                {debriefLanes.map((l) => (
                  <option key={l.id} value={l.id}>{`“${l.name}”${l.agent ? ` — ${l.agent}` : ""}`}</option>
                ))}
              </select>
            </label>
            <div>
              <CopyButton label="COPY DEBRIEF PROMPT" tone="solid" text={() => debriefPrompt(prefs, lane)} />
              <AgentButton onClick={() => setShowPrompt(!showPrompt)}>{showPrompt ? "HIDE FULL PROMPT" : "PREVIEW FULL PROMPT"}</AgentButton>
            </div>
            <p class="g2a-note">
              Your agent replies with one VEXA_AGENT_DEBRIEF block — at most 5 suggestions. Paste it into Import below; each suggestion waits for your click.
            </p>
            {showPrompt && <InstructionPreview text={debriefPrompt(prefs, lane)} />}
          </div>
          <div>
            <FieldLabel text="What Vexa shares — from Vexa, no secrets, no telemetry values" />
            <InstructionPreview text={debriefContextPack(prefs, lane)} label="Debrief context pack" />
          </div>
        </div>
      </GlassSection>

      {importPanel}

      <GlassSection testId="turn-off-panel">
        <SectionHeader title="Turn off" />
        <p class="g2a-note">
          Turning off clears your saved Give to Agent preferences on this device. Vexa can't remove instructions from your agent's environment — give your agent
          this prompt so it stops reporting and removes anything it added (after asking you). Imported lanes stay in Agent Ops until you remove them there.
        </p>
        <AgentButton
          tone="danger"
          onClick={() =>
            setTurnOff(
              clearStoredPrefs()
                ? "Preferences cleared. Now give your agent the stop prompt below — Vexa can't do that part for you."
                : "Vexa couldn't clear local preferences on this device (storage unavailable); previously saved preferences may remain. You can still give your agent the stop prompt below.",
            )
          }
        >
          TURN OFF &amp; CLEAR PREFERENCES
        </AgentButton>
        <CopyButton label="COPY STOP PROMPT" text={stopInstruction} />
        {turnOff && <NoticeLine tone={turnOff.startsWith("Preferences cleared") ? "ok" : "warn"}>{turnOff}</NoticeLine>}
        <InstructionPreview text={stopInstruction()} label="Stop prompt" />
      </GlassSection>
    </>
  );
}
