// The Ghost's quick actions under the header: Copy+Open, Handoff, New chat
// and Pin, the suggested one emphasised, and the template chips.
import type { HandoffProfileChip, OpenTarget } from "../../modules/vexa-doctor-snapshot/index";
import { HOTKEYS } from "./useHandoffActions";

export interface QuickActionsProps {
  compact: boolean;
  suggested: "copyOpen" | "handoff" | null;
  profileName: string;
  openTarget: OpenTarget;
  pinned: boolean;
  pinEligible: boolean;
  chips: HandoffProfileChip[];
  onCopyOpen: () => void;
  onHandoff: () => void;
  onNew: () => void;
  onPin: () => void;
  // True when the choice was stored (focus then follows it).
  onChooseChip: (id: string) => boolean;
}

const button = (emphasis: "strong" | "normal" | "recede", disabled: boolean) => ({
  flex: "1 1 auto",
  minWidth: 0,
  padding: "3px 4px",
  fontSize: "8px",
  fontFamily: "inherit",
  letterSpacing: "0.04em",
  whiteSpace: "nowrap" as const,
  borderRadius: "4px",
  border: `1px solid ${emphasis === "strong" ? "rgba(147,197,253,0.7)" : "rgba(255,255,255,0.12)"}`,
  background: emphasis === "strong" ? "rgba(147,197,253,0.18)" : "rgba(255,255,255,0.04)",
  color: disabled ? "rgba(203,213,225,0.3)" : emphasis === "recede" ? "#94A3B8" : "#CBD5E1",
  cursor: disabled ? "default" : "pointer",
});

export function GhostQuickActions(props: QuickActionsProps) {
  const emphasis = (id: "copyOpen" | "handoff") => (props.suggested === null ? "normal" : props.suggested === id ? "strong" : "recede");
  const other = props.suggested === null ? "normal" : "recede";
  const quoted = props.profileName !== "" ? `"${props.profileName}" ` : "";
  const t = props.openTarget;
  const newTitle = !t.can_open
    ? `Open Target Chat unavailable: ${t.reason || "no grounded provider evidence"}.`
    : t.same_project_new_chat
      ? "Open a new chat inside the same grounded provider project."
      : "Open the provider-aware new chat target.";
  const pinTitle =
    !props.pinned && !props.pinEligible
      ? "Pin unavailable: no eligible monitored page evidence right now."
      : props.pinned
        ? "Unpin Current Page"
        : "Pin Current Page";
  const chipKeys = (event: KeyboardEvent, index: number) => {
    const step = event.key === "ArrowRight" || event.key === "ArrowDown" ? 1 : event.key === "ArrowLeft" || event.key === "ArrowUp" ? -1 : 0;
    if (step === 0 || props.chips.length === 0) return;
    event.preventDefault();
    const next = (index + step + props.chips.length) % props.chips.length;
    const container = (event.currentTarget as HTMLElement).parentElement;
    if (props.onChooseChip(props.chips[next].id)) (container?.children[next] as HTMLElement | undefined)?.focus();
  };
  return (
    <div
      data-ghost-quick-actions="true"
      data-no-drag="true"
      onMouseDown={(e) => e.stopPropagation()}
      style={{ display: "flex", flexDirection: "column", gap: "4px" }}
    >
      <div style={{ display: "flex", gap: "3px" }}>
        <button
          type="button"
          data-quick-action="copyOpen"
          data-suggested={String(props.suggested === "copyOpen")}
          style={button(emphasis("copyOpen"), false)}
          title={
            props.suggested === "copyOpen"
              ? `Next step: copy the handoff this thread wrote, then Copy+Open pastes it into a new chat (same provider/project where proven). Nothing is auto-sent. Hotkey: ${HOTKEYS.copyOpen}.`
              : `Copy+Open: open the grounded target chat and paste your copied handoff into its input box. Clipboard is kept; nothing is auto-sent. Hotkey: ${HOTKEYS.copyOpen}.`
          }
          onClick={props.onCopyOpen}
        >
          ⇉ Copy+Open
        </button>
        <button
          type="button"
          data-quick-action="handoff"
          data-suggested={String(props.suggested === "handoff")}
          style={button(emphasis("handoff"), false)}
          title={`Ask Current Thread for Handoff: copy the ${quoted}template request and insert it into this thread's empty composer. Nothing is sent. Hotkey: ${HOTKEYS.ask}.`}
          onClick={props.onHandoff}
        >
          ↗ Handoff
        </button>
        <button type="button" data-quick-action="new" disabled={!t.can_open} style={button(other, !t.can_open)} title={newTitle} onClick={props.onNew}>
          {props.compact ? "＋" : "＋ New"}
        </button>
        <button
          type="button"
          data-quick-action="pin"
          disabled={!props.pinned && !props.pinEligible}
          style={button(other, !props.pinned && !props.pinEligible)}
          title={pinTitle}
          onClick={props.onPin}
        >
          {props.compact ? "📌" : props.pinned ? "📌 Pinned" : "📌 Pin"}
        </button>
      </div>
      <div role="radiogroup" aria-label="Handoff template" style={{ display: "flex", gap: "3px", flexWrap: "wrap" }}>
        {props.chips.map((chip, index) => (
          <button
            type="button"
            role="radio"
            aria-checked={chip.active}
            key={chip.id}
            data-template-chip={chip.id}
            tabIndex={chip.active ? 0 : -1}
            title={`${chip.name}${chip.active ? " · active handoff template. Handoff copies this template's request." : ""} Edit templates in Vexa Control Center → Surfaces.`}
            onClick={() => props.onChooseChip(chip.id)}
            onKeyDown={(e) => chipKeys(e as unknown as KeyboardEvent, index)}
            style={{ ...button(chip.active ? "strong" : "normal", false), flex: "0 1 auto", fontSize: "7px" }}
          >
            {chip.active ? `• ${chip.name}` : chip.name}
          </button>
        ))}
      </div>
    </div>
  );
}
