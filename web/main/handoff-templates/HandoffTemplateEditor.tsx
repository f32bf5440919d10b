// The editor of the five hand-off templates Ghost's Handoff and Give to
// Agent use: slots with quick-choice stars, the active slot's draft, the
// exact request that would be sent, and the two Give to Agent actions (copy
// only, or copy and ask the extension to insert it into the active live
// chat). Nothing is ever sent for the user.
import { useEffect, useRef, useState } from "preact/hooks";
import {
  HANDOFF_SLOT_IDS,
  INSTRUCTIONS_MAX,
  INTRO_MAX,
  MAX_FAVORITES,
  NAME_MAX,
  askHandoffFeedback,
  builtInHandoffProfile,
  editHandoffProfile,
  handoffStoreOps,
  importLegacyHandoffTemplate,
  isHandoffProfileEdited,
  newHandoffNonce,
  runAskHandoff,
  setActiveHandoffProfile,
  toggleHandoffFavorite,
  type AskHandoffPhase,
  type HandoffProfile,
  type HandoffProfileStore,
  type HandoffRequest,
} from "../../modules/vexa-doctor-snapshot/index";
import { useTemplateStore, type TemplateStoreOps } from "../../modules/ghost-surface-state/index";
import {
  EDITOR_TONES,
  arrowStep,
  identityLine,
  insertState,
  keptStorageStatus,
  neutralizedNote,
  notStoredMessage,
  storageChip,
  type EditorMessage,
} from "./editor-model";

type Draft = Pick<HandoffProfile, "name" | "intro" | "instructions">;

const WINDOW_OPS = handoffStoreOps(window);

export interface HandoffTemplateEditorProps {
  apiBase: string;
  appMode: string;
  legacyTemplate: string;
  activePageId: string | null;
  buildRequest: (profile: HandoffProfile) => HandoffRequest;
  copy: (text: string) => Promise<boolean>;
  ops?: TemplateStoreOps<HandoffProfileStore>;
}

const sameDraft = (a: Draft, b: Draft) => a.name === b.name && a.intro === b.intro && a.instructions === b.instructions;
const draftOf = (p: HandoffProfile): Draft => ({ name: p.name, intro: p.intro, instructions: p.instructions });

const block = {
  whiteSpace: "pre-wrap" as const,
  maxHeight: "260px",
  overflowY: "auto" as const,
  fontSize: "11px",
  padding: "6px",
  border: "1px solid rgba(255,255,255,0.12)",
  borderRadius: "4px",
};

export function HandoffTemplateEditor(props: HandoffTemplateEditorProps) {
  const legacy = props.legacyTemplate.trim();
  const templates = useTemplateStore(props.ops ?? WINDOW_OPS, legacy !== "" ? (s) => importLegacyHandoffTemplate(s, legacy) : null, legacy);
  const store = templates.store;
  const storage = keptStorageStatus(templates.status);
  const [drafts, setDrafts] = useState<Record<string, Draft>>({});
  const [tab, setTab] = useState<"intro" | "full">("intro");
  const [message, setMessage] = useState<EditorMessage | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const holdUntil = useRef(0);
  const run = useRef(0);
  const abort = useRef<AbortController | null>(null);

  useEffect(
    () => () => {
      if (timer.current !== null) clearTimeout(timer.current);
      run.current++;
      abort.current?.abort();
    },
    [],
  );

  const show = (m: EditorMessage, direct: boolean) => {
    if (timer.current !== null) clearTimeout(timer.current);
    if (direct) holdUntil.current = Date.now() + m.durationMs;
    setMessage(m);
    timer.current = setTimeout(() => setMessage(null), m.durationMs);
  };
  const change = (fn: (s: HandoffProfileStore) => HandoffProfileStore, title: string, save = false) => {
    const result = templates.change(fn, !save);
    if (!result.persisted && result.status !== "unchanged") show(notStoredMessage(title, result.status, save), true);
    return result;
  };

  const active = store.profiles.find((p) => p.id === store.activeId) ?? builtInHandoffProfile("default");
  const held = drafts[active.id];
  const draft = held && !sameDraft(held, draftOf(active)) ? held : null;
  const shown: Draft = draft ?? draftOf(active);
  const shipped = builtInHandoffProfile(active.id);
  const isDefault = active.id === "default";
  const dropDraft = () =>
    setDrafts((d) => {
      const next = { ...d };
      delete next[active.id];
      return next;
    });
  const editField = (field: keyof Draft, value: string) => setDrafts((d) => ({ ...d, [active.id]: { ...shown, [field]: value } }));

  const choose = (id: string, focusFrom?: HTMLElement | null) => {
    const result = change((s) => setActiveHandoffProfile(s, id), "TEMPLATE NOT CHANGED");
    if (result.persisted && focusFrom) (focusFrom.parentElement?.querySelector(`[data-slot="${id}"]`) as HTMLElement | null)?.focus();
  };
  const save = () => {
    if (!draft) return;
    const result = change((s) => editHandoffProfile(s, active.id, draft), "NOT SAVED", true);
    if (!result.persisted) return;
    dropDraft();
    show({ message: "SAVED", detail: `${draft.name} · on this device`, tone: "ok", durationMs: 2200 }, true);
  };

  const savedRequest = props.buildRequest(active);
  const draftRequest = draft ? props.buildRequest({ id: active.id, ...draft }) : null;
  const preview = draftRequest ?? savedRequest;
  const insert = insertState(props.appMode, props.activePageId);

  const relay = (phase: AskHandoffPhase, current: () => boolean) => {
    if (!current()) return;
    if (!phase.done && Date.now() < holdUntil.current) return;
    const f = askHandoffFeedback(phase, { profileName: active.name });
    show(
      {
        message: f.message,
        detail: f.detail,
        tone: f.tone === "ok" ? "ok" : f.tone === "accent" ? "accent" : f.tone === "critical" ? "crit" : "warn",
        durationMs: f.durationMs,
      },
      false,
    );
  };
  const copyOnly = async () => {
    const ok = await props.copy(savedRequest.text);
    const f = askHandoffFeedback({ phase: ok ? "copied_only" : "copy_failed", done: true, reason: "" }, { profileName: active.name });
    show({ message: f.message, detail: f.detail, tone: ok ? "ok" : "crit", durationMs: f.durationMs }, true);
  };
  const insertInChat = async () => {
    const id = ++run.current;
    abort.current?.abort();
    const controller = new AbortController();
    abort.current = controller;
    holdUntil.current = 0;
    const current = () => run.current === id && !controller.signal.aborted;
    const text = savedRequest.text;
    const ok = await props.copy(text);
    if (!current()) return;
    if (!ok) return relay({ phase: "copy_failed", done: true, reason: "" }, current);
    if (!insert.enabled || !props.activePageId)
      return relay({ phase: "manual", done: true, reason: props.appMode === "live" ? "no_active_page" : "live_only" }, current);
    relay({ phase: "copied", done: false, reason: "" }, current);
    await runAskHandoff({
      apiBase: props.apiBase,
      text,
      pageId: props.activePageId,
      nonce: newHandoffNonce(),
      isCurrent: current,
      signal: controller.signal,
      onPhase: (p) => relay(p, current),
    });
  };

  const chip = storageChip(storage);
  const favoritesFull = store.favorites.length >= MAX_FAVORITES;
  const counter = (length: number, max: number) => (
    <span data-counter={max} style={{ fontSize: "10px", color: length > max * 0.9 ? "#FCD34D" : "#94A3B8" }}>{`${length}/${max}`}</span>
  );

  return (
    <section class="glass-panel handoff-template-editor" data-handoff-editor="true">
      <h2>
        Handoff templates{" "}
        <span data-storage-chip={chip.chip} title={chip.title} style={{ fontSize: "10px", color: chip.problem ? EDITOR_TONES.warn : EDITOR_TONES.ok }}>
          {chip.chip}
        </span>
      </h2>
      <p>
        Five request templates for Ghost's Handoff and for Give to Agent. A template is your own editable text; Vexa always appends protected evidence and rules
        that a template cannot change. Handoff Profiles (Early Handoff / Balanced / Context Dumpster), which set when Ghost warns, stay in Ghost's right-click
        menu.
      </p>
      <div role="radiogroup" aria-label="Handoff template slots" style={{ display: "flex", gap: "6px", flexWrap: "wrap" }}>
        {HANDOFF_SLOT_IDS.map((id) => {
          const p = store.profiles.find((x) => x.id === id) ?? builtInHandoffProfile(id);
          const d = drafts[id];
          const unsaved = !!d && !sameDraft(d, draftOf(p));
          const edited = isHandoffProfileEdited(p);
          const favorite = store.favorites.includes(id);
          const starDisabled = !favorite && favoritesFull;
          return (
            <span key={id} style={{ display: "inline-flex", alignItems: "center", gap: "2px" }}>
              <button
                type="button"
                role="radio"
                data-slot={id}
                aria-checked={store.activeId === id}
                tabIndex={store.activeId === id ? 0 : -1}
                title={`${p.name}${id === "default" ? " (universal default)" : ""}${edited ? " · edited" : ""}`}
                onClick={() => choose(id)}
                onKeyDown={(e) => {
                  const step = arrowStep(e.key);
                  if (step === 0) return;
                  e.preventDefault();
                  const at = HANDOFF_SLOT_IDS.indexOf(id);
                  const next = HANDOFF_SLOT_IDS[(at + step + HANDOFF_SLOT_IDS.length) % HANDOFF_SLOT_IDS.length];
                  choose(next, (e.currentTarget as HTMLElement).parentElement);
                }}
              >
                {p.name}
                {id === "default" ? <span data-badge="default"> DEFAULT</span> : null}
                {unsaved ? <span data-badge="unsaved"> UNSAVED</span> : edited ? <span data-badge="edited"> EDITED</span> : null}
              </button>
              <button
                type="button"
                data-star={id}
                aria-pressed={favorite}
                disabled={starDisabled}
                title={
                  starDisabled
                    ? `Ghost shows up to ${MAX_FAVORITES} quick choices. Remove one first.`
                    : favorite
                      ? "Shown in Ghost. Click to remove."
                      : "Show in Ghost's quick choices."
                }
                onClick={() => change((s) => toggleHandoffFavorite(s, id), "QUICK CHOICE NOT CHANGED")}
              >
                {favorite ? "★" : "☆"}
              </button>
            </span>
          );
        })}
      </div>
      <div role="tablist" style={{ display: "flex", gap: "6px", marginTop: "8px" }}>
        <button type="button" role="tab" data-tab="intro" aria-selected={tab === "intro"} onClick={() => setTab("intro")}>
          QUICK INTRO
        </button>
        <button type="button" role="tab" data-tab="full" aria-selected={tab === "full"} onClick={() => setTab("full")}>
          FULL INSTRUCTIONS
        </button>
      </div>
      <label style={{ display: "block", marginTop: "6px" }}>
        NAME <input data-field="name" maxLength={NAME_MAX} value={shown.name} onInput={(e) => editField("name", (e.currentTarget as HTMLInputElement).value)} />{" "}
        {counter(shown.name.length, NAME_MAX)}
      </label>
      {tab === "intro" ? (
        <label style={{ display: "block", marginTop: "6px" }}>
          <textarea
            data-field="intro"
            rows={3}
            maxLength={INTRO_MAX}
            style={{ width: "100%" }}
            value={shown.intro}
            onInput={(e) => editField("intro", (e.currentTarget as HTMLTextAreaElement).value)}
          />
          <span style={{ fontSize: "10px", color: "#94A3B8" }}>
            Leads the request as “About this work”. The instructions stay as they are
            {shown.instructions.trim() === "" ? " (empty, so the universal instructions are used)" : ""}.
          </span>{" "}
          {counter(shown.intro.length, INTRO_MAX)}
        </label>
      ) : (
        <label style={{ display: "block", marginTop: "6px" }}>
          <textarea
            data-field="instructions"
            rows={10}
            maxLength={INSTRUCTIONS_MAX}
            style={{ width: "100%" }}
            value={shown.instructions}
            onInput={(e) => editField("instructions", (e.currentTarget as HTMLTextAreaElement).value)}
          />
          <span style={{ fontSize: "10px", color: "#94A3B8" }}>Your text can shape the handoff but can never remove or outrank the protected part below.</span>{" "}
          {counter(shown.instructions.length, INSTRUCTIONS_MAX)}
        </label>
      )}
      <p data-editor-state="true" style={{ fontSize: "11px", color: "#94A3B8" }}>
        {draft
          ? "Unsaved edits. Ghost and Give to Agent keep using the saved version until you save."
          : chip.problem
            ? "No unsaved edits. Device storage is not saving changes right now."
            : "Saved. Reset only fills the editor with this slot's shipped text; nothing changes until you save."}
      </p>
      <div style={{ display: "flex", gap: "6px" }}>
        <button
          type="button"
          data-action="reset"
          disabled={sameDraft(shown, draftOf(shipped))}
          title={
            isDefault
              ? "Fill the editor with the shipped universal default. Save to keep it."
              : `Fill the editor with this slot's shipped “${shipped.name}” text. Save to keep it.`
          }
          onClick={() => setDrafts((d) => ({ ...d, [active.id]: draftOf(shipped) }))}
        >
          {isDefault ? "RESET DEFAULT" : "RESET SLOT"}
        </button>
        {draft ? (
          <>
            <button type="button" data-action="revert" onClick={dropDraft}>
              REVERT
            </button>
            <button type="button" data-action="save" onClick={save}>
              SAVE
            </button>
          </>
        ) : null}
      </div>
      <h3>Final assembled request{draft ? " · draft" : ""}</h3>
      <p style={{ fontSize: "11px", color: "#94A3B8" }}>Same builder Ghost uses. Unavailable runtime evidence stays labeled unavailable.</p>
      <p
        data-identity-line="true"
        title="The checksum identifies the exact characters. When the preview is not a draft, it is the text COPY ONLY and INSERT IN ACTIVE CHAT send."
        style={{ fontSize: "11px" }}
      >
        {identityLine(draftRequest, savedRequest)}
      </p>
      {preview.neutralizedLines > 0 ? (
        <p data-neutralized="true" style={{ fontSize: "11px", color: EDITOR_TONES.warn }}>
          {neutralizedNote(preview.neutralizedLines)}
        </p>
      ) : null}
      <div style={{ fontSize: "10px", color: "#94A3B8" }}>EDITABLE · YOUR TEMPLATE{preview.usesUniversalInstructions ? " · UNIVERSAL INSTRUCTIONS" : ""}</div>
      <pre data-preview="editable" style={block}>
        {preview.editable}
      </pre>
      <div style={{ fontSize: "10px", color: "#94A3B8" }}>🔒 PROTECTED · ADDED BY VEXA · NOT EDITABLE · TAKES PRECEDENCE</div>
      <pre data-preview="protected" style={block}>
        {preview.protected}
      </pre>
      <h3>GIVE TO AGENT</h3>
      <p style={{ fontSize: "11px", color: "#94A3B8" }}>
        Asks the AI in the current conversation to write a reusable continuity handoff using the saved “{active.name}” template. Nothing is ever sent.
      </p>
      <div style={{ display: "flex", gap: "6px" }}>
        <button
          type="button"
          data-action="copy-only"
          title="Copy the assembled request to the clipboard only. No insertion, no send."
          onClick={() => void copyOnly()}
        >
          COPY ONLY
        </button>
        <button type="button" data-action="insert" disabled={!insert.enabled} title={insert.title} onClick={() => void insertInChat()}>
          INSERT IN ACTIVE CHAT
        </button>
      </div>
      <p data-editor-status="true" role="status" style={{ fontSize: "11px", color: message ? EDITOR_TONES[message.tone] : "#94A3B8" }}>
        {message ? `${message.message}${message.detail ? ` · ${message.detail}` : ""}` : draft ? "Unsaved edits are not used until you save." : "Ready."}
      </p>
    </section>
  );
}
