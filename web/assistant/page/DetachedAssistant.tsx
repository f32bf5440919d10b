// The detached assistant: a small floating panel that asks the same
// assistant as the main window's view, over the selection the main window
// stores, following the main window's mode and view.
import { useEffect, useRef, useState } from "preact/hooks";
import {
  askAssistant,
  documentHidden,
  getBackgroundStatus,
  getCustomProvider,
  hideDetachedAssistant,
  MODE_HEADER,
  minimizeCurrentWindow,
  refineAssistant,
  SERVICE,
  startReloadTriggers,
  startVisiblePolling,
  startWindowDrag,
  startWindowResizeDrag,
  useAppMode,
  useRevealOnArrival,
} from "../../runtime/index";
import {
  AssistantRequestError,
  DRAFT_EMPTY_TEXT,
  SCOPE_KEY,
  SELECTION_KEY,
  LANES,
  assistantErrorText,
  cloudModelOptions,
  contextHint,
  contextStateText,
  defaultModel,
  detachedLaneLabel,
  draftAnswerRecord,
  effectiveMode,
  assistantRecord,
  assistantReply,
  hasAnswerText,
  localDraftPacket,
  pageContextPacket,
  pageName,
  projectEvidencePacket,
  providerAuthStatus,
  providerOptions,
  providerStateKey,
  queryRequest,
  readKey,
  readSharedSelection,
  readingView,
  resolveProjectScope,
  storedProjects,
  withLane,
  writeKey,
  writeSharedSelection,
  CUSTOM_PROVIDER,
  type AssistantAnswer,
  type CustomEndpointRecord,
  type Json,
} from "../../modules/assistant-project-scope/index";
import { promptSuggestions, type PromptSuggestion } from "../../modules/assistant-prompt-suggestions/index";
import { projectLimitPacket } from "../../modules/project-limit-contract/index";
import { DetachedDropdown } from "./DetachedDropdown";
import {
  MATERIALS,
  answerNotes,
  chosenModelOption,
  authRouteText,
  groundingText,
  modeBadge,
  railStatus,
  routeTexts,
  runtimeBadge,
  FULL_SIZE,
} from "./detached-texts";
import { DETACHED_CSS } from "./styles";
import { useContextIntake } from "./useContextIntake";
import { useDetachedWindow } from "./useDetachedWindow";

const BACKGROUND_EVERY_MS = 15000;
const SHOW_SETTLE_MS = 250;

const NO_DRAG = "button,input,select,textarea,a,[role=button]";

function useSharedSelection() {
  const [selection, setSelection] = useState(() => readSharedSelection());
  useEffect(() => writeSharedSelection(selection), [selection]);
  useEffect(() => {
    const onStorage = (e: StorageEvent) => {
      if (e.key === SELECTION_KEY && e.newValue) setSelection(readSharedSelection());
    };
    window.addEventListener("storage", onStorage);
    return () => window.removeEventListener("storage", onStorage);
  }, []);
  return [selection, setSelection] as const;
}

function useBackgroundStatus(mode: string): Json | null {
  const [status, setStatus] = useState<Json | null>(null);
  useEffect(() => {
    const poll = () =>
      assistantRecord(getBackgroundStatus(SERVICE, { method: "GET", headers: { [MODE_HEADER]: mode }, cache: "no-store" }))
        .then(({ ok, body }) => {
          if (ok) setStatus(body);
          else console.warn("Detached assistant provider-auth status unavailable:", body);
        })
        .catch((e: unknown) => console.warn("Detached assistant provider-auth status unavailable:", e));
    // Prewarmed hidden, the window asks nothing until it is shown.
    return startVisiblePolling({ fetchData: () => void poll(), pollMs: BACKGROUND_EVERY_MS });
  }, [mode]);
  return status;
}

function useCustomRecord(mode: string): CustomEndpointRecord | null {
  const [record, setRecord] = useState<CustomEndpointRecord | null>(null);
  useEffect(() => {
    const read = () =>
      assistantRecord(getCustomProvider(SERVICE, mode))
        .then(({ ok, body }) => ok && setRecord(body as CustomEndpointRecord))
        .catch(() => undefined);
    // Re-read when the window shows (focus and visibility both fire then:
    // one read), never while it is hidden.
    return startReloadTriggers({
      reload: () => void read(),
      intervalMs: null,
      loadAtStart: !documentHidden(document),
      settleMs: SHOW_SETTLE_MS,
    });
  }, [mode]);
  return record;
}

// The shared project scope, checked against the mode's stored projects.
function useDetachedScope(mode: string) {
  const [scope, setScope] = useState(() => (readKey(SCOPE_KEY) ?? "").trim());
  const [projects, setProjects] = useState(() => storedProjects(readKey(providerStateKey(mode))));
  useEffect(() => setProjects(storedProjects(readKey(providerStateKey(mode)))), [mode]);
  useEffect(() => {
    const onStorage = (e: StorageEvent) => {
      if (e.key === providerStateKey(mode)) setProjects(storedProjects(readKey(providerStateKey(mode))));
      if (e.key === SCOPE_KEY) setScope((readKey(SCOPE_KEY) ?? "").trim());
    };
    window.addEventListener("storage", onStorage);
    return () => window.removeEventListener("storage", onStorage);
  }, [mode]);
  const resolved = resolveProjectScope(scope, [], projects);
  useEffect(() => {
    if (resolved.projectName === scope) return;
    setScope(resolved.projectName);
    writeKey(SCOPE_KEY, resolved.projectName);
  }, [resolved.projectName, scope]);
  return resolved;
}

export function DetachedAssistant() {
  const own = useAppMode();
  const reading = useContextIntake();
  const mode = effectiveMode(reading, own.appMode);
  const [s, setSelection] = useSharedSelection();
  const background = useBackgroundStatus(mode);
  const custom = useCustomRecord(mode);
  const scoped = useDetachedScope(mode);
  const win = useDetachedWindow();
  const [prompt, setPrompt] = useState("");
  const [chip, setChip] = useState<PromptSuggestion | null>(null);
  const [pending, setPending] = useState(false);
  const answerBox = useRef<HTMLDivElement>(null);
  const body = useRef<HTMLDivElement>(null);
  const [answer, setAnswer] = useState<AssistantAnswer | null>(null);
  const [error, setError] = useState("");
  const [menuOpen, setMenuOpen] = useState(false);
  useRevealOnArrival(answer, pending, answerBox, body);

  const provider = s.cloud.provider;
  const auth = providerAuthStatus(background, provider);
  const modelOpts = cloudModelOptions(provider, { custom, detached: true });
  const provOpts = providerOptions({ custom, detached: true, authOf: (p) => providerAuthStatus(background, p), keyReady: () => false });
  const route = routeTexts(s, modelOpts);
  const mb = modeBadge(mode);
  const rb = runtimeBadge(s.runtime_class);
  const laneText = detachedLaneLabel(s.routing_policy);
  const limitPacket = scoped.project ? projectLimitPacket(scoped.project) : null;
  const chips = promptSuggestions({
    currentView: readingView(reading),
    selectedProjectName: scoped.projectName,
    projectContextAvailable: limitPacket !== null,
    maxChips: 4,
  });
  const status = railStatus(pending, error, answer, s.routing_policy, s.runtime_class);
  const needsCloud = s.routing_policy !== "local_only";

  const send = async () => {
    const text = prompt.trim();
    if (text === "" || pending) return;
    const intent = chip?.intent || "custom";
    const lane = s.routing_policy;
    const request = queryRequest({
      lane,
      intent,
      mode,
      provider,
      model: s.cloud.model,
      runtimeType: s.local.runtime_type,
      localBaseUrl: s.local.base_url,
      localModel: s.local.model,
      localApiKey: s.local.api_key,
      selectedProject: scoped.projectName,
      limitSnapshot: limitPacket,
      evidenceSnapshot: projectEvidencePacket(scoped.projectName, scoped.project, mode),
      prompt: text,
      currentView: readingView(reading),
      pageContext: pageContextPacket(reading, mode),
    });
    const sel = { runtimeType: s.local.runtime_type, localModel: s.local.model, localBaseUrl: s.local.base_url, provider, model: s.cloud.model };
    setPending(true);
    setError("");
    try {
      if (lane !== "draft_then_refine") setAnswer(await assistantReply(askAssistant(SERVICE, mode, request)));
      else {
        const draft = await assistantReply(askAssistant(SERVICE, mode, { ...request, routing_policy: "local_only", runtime_class: "local" }));
        if (!hasAnswerText(draft)) throw new AssistantRequestError(DRAFT_EMPTY_TEXT);
        setAnswer(draftAnswerRecord(draft, sel));
        setAnswer(await assistantReply(refineAssistant(SERVICE, mode, { ...request, local_draft: localDraftPacket(draft, sel) })));
      }
    } catch (e) {
      const detail = e instanceof AssistantRequestError ? e.detail : e instanceof Error ? e.message : String(e);
      setError(assistantErrorText(detail, provider, auth, "Request failed"));
    } finally {
      setPending(false);
    }
  };

  const onTitlePress = (e: MouseEvent) => {
    if (e.button !== 0 || (e.target instanceof Element && e.target.closest(NO_DRAG))) return;
    startWindowDrag().catch((err: unknown) => console.warn("Detached assistant drag failed:", err));
  };
  const setProvider = (p: string) =>
    setSelection({ ...s, cloud: { ...s.cloud, provider: p, model: p === CUSTOM_PROVIDER ? (custom?.model ?? "") : defaultModel(p) } });
  const onKey = (e: KeyboardEvent) => {
    if (e.key === "Enter" && !e.shiftKey) {
      e.preventDefault();
      void send();
    }
  };
  const onPromptInput = (text: string) => {
    setPrompt(text);
    if (chip && text.trim() !== chip.prompt.trim()) setChip(null);
  };

  const titleBar = (
    // biome-ignore lint/a11y/noStaticElementInteractions: the title bar is the window's drag handle; its controls are buttons of their own
    <header class="da-title" onMouseDown={onTitlePress} data-testid="detached-title">
      <span class="da-dot" style={{ background: mb.dot }} />
      <strong>VEXA ASSISTANT</strong>
      <span class="da-badge" data-testid="detached-mode" style={{ color: mb.text }}>
        {mb.label}
      </span>
      <span class="da-badge" style={{ color: rb.text }}>
        {rb.label}
      </span>
      {win.compact ? null : <span class="da-route">{route.title}</span>}
      <span class="da-controls">
        <span class="da-menu-wrap">
          <button type="button" title="Material settings" onClick={() => setMenuOpen(!menuOpen)}>
            ◐
          </button>
          {menuOpen ? (
            <span class="da-menu" role="menu">
              {MATERIALS.map((m) => (
                <button
                  key={m.value}
                  type="button"
                  role="menuitem"
                  class={win.material === m.value ? "on" : ""}
                  onClick={() => {
                    win.setMaterial(m.value);
                    setMenuOpen(false);
                  }}
                >
                  {m.label.toUpperCase()}
                </button>
              ))}
            </span>
          ) : null}
        </span>
        <button type="button" data-testid="compact-toggle" title={win.compact ? "Return to full assistant" : "Compact assistant"} onClick={win.toggleCompact}>
          {win.compact ? "▢" : "▭"}
        </button>
        {win.sizeMatchesForm ? null : (
          <button type="button" title={win.compact ? "Reset compact size" : `Reset size to ${FULL_SIZE.width} x ${FULL_SIZE.height}`} onClick={win.resetSize}>
            SIZE
          </button>
        )}
        <button
          type="button"
          title="Minimize"
          onClick={() => minimizeCurrentWindow().catch((e: unknown) => console.warn("Detached assistant minimize failed:", e))}
        >
          –
        </button>
        <button type="button" title="Hide (Ctrl+Shift+A)" aria-label="Hide detached assistant" onClick={() => void hideDetachedAssistant()}>
          ×
        </button>
      </span>
    </header>
  );

  const sendButton = (
    <button
      type="button"
      class="da-send"
      data-testid="detached-send"
      disabled={pending}
      style={pending ? { opacity: 0.5 } : undefined}
      onClick={() => void send()}
    >
      {pending ? "..." : "ASK"}
    </button>
  );

  if (win.compact)
    return (
      <div class={`da-panel da-${win.material} compact`} data-testid="detached-assistant" data-compact="true" data-mode={mode}>
        <style>{DETACHED_CSS}</style>
        {titleBar}
        <div class="da-rail">
          <span class="da-badge">{laneText}</span>
          <span class="da-badge" style={{ color: rb.text }}>
            {rb.label}
          </span>
          <span class="da-status" data-testid="detached-status">
            {status}
          </span>
          <span class="da-dim">{route.compactModel}</span>
        </div>
        <div class="da-row">
          <input
            class="da-input"
            data-testid="detached-prompt"
            value={prompt}
            placeholder="Ask..."
            onInput={(e) => onPromptInput(e.currentTarget.value)}
            onKeyDown={onKey}
          />
          {sendButton}
        </div>
        {error ? <p class="da-error">{error}</p> : null}
      </div>
    );

  const sections = answer
    ? (
        [
          ["what_im_seeing", "WHAT I'M SEEING"],
          ["why_it_matters", "WHY IT MATTERS"],
          ["recommended_next_step", "NEXT STEP"],
        ] as const
      ).filter(([k]) => {
        const v = (answer.answer_sections as Json | undefined)?.[k];
        return typeof v === "string" && v.trim() !== "";
      })
    : [];
  const current = reading.status === "current";
  const authColour = s.runtime_class === "local" ? "#A7F3D0" : "#7DD3FC";
  return (
    <div class={`da-panel da-${win.material}`} data-testid="detached-assistant" data-compact="false" data-mode={mode}>
      <style>{DETACHED_CSS}</style>
      {titleBar}
      <div ref={body} class="da-body">
        <dl class="da-readout">
          <Row label="MODE" value={mb.label} colour={mb.text} />
          <Row
            label="CURRENT PAGE"
            value={current ? pageName(reading.currentPage) : "Unknown"}
            hint={current ? "fresh from main window" : "not truthfully knowable"}
            testid="current-page"
          />
          <Row
            label="LAST-KNOWN PAGE"
            value={pageName(reading.lastKnownPage)}
            hint={reading.lastKnownPage ? "from main window snapshot" : "not available"}
            testid="last-known-page"
          />
          <Row
            label="CONTEXT STATE"
            value={contextStateText(reading)}
            colour={current ? "#6EE7B7" : "#FCD34D"}
            hint={contextHint(reading)}
            testid="context-state"
          />
          <Row label="PROJECT" value={scoped.projectName || "Global scope"} hint="assistant-local selection" />
          <Row label="LANE" value={laneText} colour={s.routing_policy === "draft_then_refine" ? "#A5B4FC" : rb.text} />
          <Row label="RUNTIME" value={rb.label} colour={rb.text} />
          <Row label="AUTH / ROUTE" value={authRouteText(s, answer, auth)} colour={authColour} />
          {s.runtime_class === "cloud" ? (
            <>
              <Row label="PROVIDER" value={route.provider} />
              <Row label="MODEL" value={route.model} testid="detached-model" />
            </>
          ) : (
            <>
              <Row label="RUNTIME TYPE" value={route.kind} />
              <Row label="ENDPOINT" value={route.endpoint} hint={s.local.base_url ? "from main-window selection" : "configure on main Assistant page"} />
              <Row
                label="MODEL"
                value={route.localModel}
                colour={s.local.model ? undefined : "#FCD34D"}
                hint={s.local.model ? "from main-window selection" : "select on main Assistant page"}
                testid="detached-model"
              />
            </>
          )}
          <Row label="GROUNDING" value={groundingText(s.routing_policy, mode, auth)} small />
        </dl>
        <span class="da-badge da-plane">CONTROL PLANE · SEPARATE FROM MONITORED API</span>
        <div class="da-row da-lanes">
          {LANES.map((l) => (
            <button
              key={l.value}
              type="button"
              data-lane={l.value}
              class={s.routing_policy === l.value ? "on" : ""}
              onClick={() => setSelection(withLane(s, l.value))}
            >
              {l.detachedLabel}
            </button>
          ))}
        </div>
        <div class="da-row da-lanes">
          {(["cloud", "local"] as const).map((c) => (
            <button key={c} type="button" class={s.runtime_class === c ? "on" : ""} onClick={() => setSelection({ ...s, runtime_class: c })}>
              {c.toUpperCase()}
            </button>
          ))}
        </div>
        {s.runtime_class === "cloud" ? (
          <div class="da-row">
            <DetachedDropdown label="Provider" value={provider} options={provOpts} onChange={setProvider} />
            <DetachedDropdown
              label="Model"
              value={chosenModelOption(s, modelOpts)?.value ?? s.cloud.model}
              options={modelOpts}
              onChange={(m) => setSelection({ ...s, cloud: { ...s.cloud, model: m } })}
            />
          </div>
        ) : (
          <div class="da-box">
            <strong>{route.kind.toUpperCase()}</strong>
            <span>{route.endpoint}</span>
            <span>{s.local.model || "Model not selected"}</span>
            <span class="da-dim">Configure local runtime from the main Assistant page</span>
          </div>
        )}
        {needsCloud && mode !== "live" ? (
          <p class="da-note">
            Cloud lane uses the selected mode context packet. Live calls are recorded as Assistant-tagged API rows, counted per the Assistant budget setting;
            Showcase and Sandbox calls are never recorded.
          </p>
        ) : null}
        {s.routing_policy === "draft_then_refine" ? (
          <p class="da-note">Two-step lane: local draft first. If cloud refine fails, Vexa returns the local draft clearly labeled as not refined.</p>
        ) : null}
        {/* The prompt stays at the foot of the panel while a long readout
            scrolls under it. */}
        <div class="da-dock" data-testid="detached-dock">
          <div class="da-chips" data-testid="detached-chips">
            {chips.map((c) => (
              <button
                key={c.id}
                type="button"
                data-chip={c.id}
                class={chip?.id === c.id ? "on" : ""}
                onClick={() => {
                  setChip(c);
                  setPrompt(c.prompt);
                }}
              >
                {c.label}
              </button>
            ))}
          </div>
          <div class="da-row">
            <textarea
              class="da-input"
              rows={3}
              data-testid="detached-prompt"
              value={prompt}
              placeholder="Ask the operator assistant..."
              onInput={(e) => onPromptInput(e.currentTarget.value)}
              onKeyDown={onKey}
            />
            {sendButton}
          </div>
          {error ? (
            <p class="da-error" data-testid="detached-error">
              {error}
            </p>
          ) : null}
        </div>
        {answer ? (
          <div ref={answerBox} class="da-answer" data-testid="detached-answer">
            {sections.length ? (
              sections.map(([k, title]) => (
                <div key={k} class="da-section">
                  <h4>{title}</h4>
                  <p>{String((answer.answer_sections as Json)[k])}</p>
                </div>
              ))
            ) : (
              <p>{typeof answer.answer === "string" ? answer.answer : ""}</p>
            )}
            {answerNotes(answer, sections.length > 0, detachedLaneLabel(s.routing_policy)).map((n) => (
              <p key={n} class="da-dim">
                {n}
              </p>
            ))}
          </div>
        ) : null}
        <footer class="da-foot">Ctrl+Shift+A to toggle · Detached surface reads shared assistant state</footer>
      </div>
      <button
        type="button"
        class="da-grip"
        aria-label="Resize from bottom right"
        title="Resize"
        onMouseDown={(e) => {
          if (e.button !== 0) return;
          startWindowResizeDrag("SouthEast").catch((err: unknown) => console.warn("Detached assistant corner resize failed:", err));
        }}
      />
    </div>
  );
}

function Row({
  label,
  value,
  hint,
  colour,
  small,
  testid,
}: {
  label: string;
  value: string;
  hint?: string;
  colour?: string;
  small?: boolean;
  testid?: string;
}) {
  return (
    <div class={`da-readout-row${small ? " small" : ""}`} data-testid={testid}>
      <dt>{label}</dt>
      <dd style={colour ? { color: colour } : undefined}>
        {value}
        {hint ? <small>{hint}</small> : null}
      </dd>
    </div>
  );
}
