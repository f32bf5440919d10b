// The main window's assistant view: the runtime set-up, the operator prompt
// and the grounded answer, over the shared assistant logic. Re-created per
// app mode; the prompt and answer of each mode live in the page-wide run
// store and survive leaving the view.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import {
  CUSTOM_PROVIDER,
  answerForMode,
  assistantErrorText,
  cloudModelOptions,
  defaultModel,
  demoSnapshot,
  googleRoute,
  hybridViewModel,
  keyReady,
  laneLabel,
  modeScopeKey,
  projectEvidencePacket,
  projectOptionsOf,
  providerAuthStatus,
  providerEntryStatus,
  providerLabel,
  providerOptions,
  queryRequest,
  readKey,
  resolveProjectScope,
  runtimeKind,
  withGoogleRoute,
  withSavedEntry,
  writeKey,
  type DraftSelection,
  type StageStates,
  type PendingStage,
  type Json,
} from "../../../modules/assistant-project-scope/index";
import { promptSuggestions, type PromptSuggestion } from "../../../modules/assistant-prompt-suggestions/index";
import { enforcedProjectScope, projectLimitPacket } from "../../../modules/project-limit-contract/index";
import { OPTION_PICKER_CSS, OptionPicker, type ViewSlices } from "../../shared";
import { SERVICE } from "../../../runtime/index";
import { AnswerPanel } from "./AnswerPanel";
import { PacketInspector } from "./PacketInspector";
import { PromptPanel } from "./PromptPanel";
import { RuntimePanel } from "./RuntimePanel";
import { cloudBadge, cloudPathLabel, localBadge, localModelOptions, readiness } from "./readiness";
import { assistantRuns, createRunController, type AssistantRunState } from "./run-store";
import { ASSISTANT_CSS } from "./styles";
import { budgetPosture, contextLabel, promptActionText, scopeNote, type TextInputs } from "./texts";
import { useAssistantRuntime } from "./useAssistantRuntime";
import { objectOrNull } from "../../../runtime/json";

const MODE_BADGES: Record<string, { label: string; text: string; border: string; background: string }> = {
  live: { label: "LIVE", text: "#6EE7B7", border: "rgba(110,231,183,0.24)", background: "rgba(16,185,129,0.12)" },
  showcase: { label: "SHOWCASE", text: "#FCD34D", border: "rgba(252,211,77,0.24)", background: "rgba(245,158,11,0.12)" },
  sandbox: { label: "SANDBOX", text: "#A5B4FC", border: "rgba(129,140,248,0.24)", background: "rgba(129,140,248,0.12)" },
};

function modeBadge(mode: string) {
  return (
    MODE_BADGES[mode] ?? { label: mode.toUpperCase() || "UNKNOWN", text: "#E5E7EB", border: "rgba(148,163,184,0.24)", background: "rgba(148,163,184,0.12)" }
  );
}

function useRunState(mode: string): AssistantRunState {
  const [state, setState] = useState(() => assistantRuns.get(mode));
  useEffect(() => {
    setState(assistantRuns.get(mode));
    return assistantRuns.subscribe(() => setState(assistantRuns.get(mode)));
  }, [mode]);
  return state;
}

type AssistantSlices = Pick<ViewSlices, "data" | "writer" | "selection" | "alerts">;

export default function VexaAssistantPage(slices: AssistantSlices) {
  return <AssistantView key={slices.data.appMode} {...slices} />;
}

function AssistantView({ data, writer, selection, alerts }: AssistantSlices) {
  const mode = data.appMode;
  const demo = mode !== "live";
  const badge = modeBadge(mode);
  const rt = useAssistantRuntime(mode);
  const s = rt.selection;
  const lane = s.routing_policy;
  const provider = s.cloud.provider;
  const run = useRunState(mode);
  const [stageMarker, setStageMarker] = useState<PendingStage>("");
  const [stageStates, setStageStates] = useState<StageStates | null>(null);

  // Project scope of this mode: its own key when stored, else the main
  // window's selected project; cleared when the mode has no such project.
  const projectOptions = projectOptionsOf(data.projects);
  const optionsKey = projectOptions.map((o) => o.name).join("\n");
  const selectedProjectName = selection.dashboard.scope !== "global" ? selection.dashboard.scope : "";
  const [scope, setScope] = useState(() => readKey(modeScopeKey(mode)) ?? selectedProjectName);
  useEffect(() => writeKey(modeScopeKey(mode), scope), [scope]);
  useEffect(() => {
    if (data.projects === null) return;
    const resolved = resolveProjectScope(scope, projectOptions);
    if (resolved.projectName !== scope) setScope(resolved.projectName);
  }, [mode, scope, optionsKey, data.projects === null]);
  const scoped = resolveProjectScope(scope, projectOptions);
  const scopeProject = scoped.project;

  // Provider access as the service reports it for this mode and route.
  const answer = withGoogleRoute(answerForMode(rt.providerStatus, mode), provider === "google" ? googleRoute(s) : "backend_default");
  const authOf = (p: string) => providerAuthStatus(answer, p);
  const auth = authOf(provider);
  const readyOf = (p: string) => (p === CUSTOM_PROVIDER ? rt.custom?.configured === true && rt.custom.key_present === true : keyReady(answer, p, mode));
  const provOptions = providerOptions({ custom: rt.custom, authOf, keyReady: readyOf });
  const modelCtx = { custom: rt.custom, googleAuth: provider === "google" ? auth : null };
  const modelOpts = cloudModelOptions(provider, modelCtx);
  const kind = runtimeKind(s.local.runtime_type);
  const localOpts = localModelOptions(rt.local, kind.meta);
  const r = readiness({
    lane,
    provider,
    model: s.cloud.model,
    providerOptions: provOptions,
    modelOptions: modelOpts,
    keyReady: readyOf(provider),
    local: rt.local,
    localModel: s.local.model,
    localOptions: localOpts,
  });
  const budget = budgetPosture(writer.settings as unknown as Json);
  const t: TextInputs = { r, auth, lane, kind: kind.label, modeLabel: badge.label, demo, counted: budget.counted, enforced: budget.enforced };
  const cloudPath = cloudPathLabel(r, auth, providerEntryStatus(answer, provider));
  const runtimeBadge = s.runtime_class === "cloud" ? cloudBadge(r, auth, lane) : localBadge(r);
  const regLabel = providerLabel(provider);

  const setProvider = (next: string) =>
    rt.setSelection({
      ...s,
      cloud: {
        ...s.cloud,
        provider: next,
        model:
          next === CUSTOM_PROVIDER ? (rt.custom?.model ?? "") : defaultModel(next, { ...modelCtx, googleAuth: next === "google" ? authOf("google") : null }),
      },
    });

  // Chips for the view the question is about.
  const chips = promptSuggestions({
    currentView: selection.lastNonAssistantView,
    selectedProjectName: scoped.projectName,
    projectContextAvailable: scoped.status === "valid_in_mode",
    notificationSummary: alerts.alertDelivery?.summary ?? null,
    currentBudgetAlert: data.currentBudgetAlert,
    maxChips: 7,
  });
  const chosen: PromptSuggestion | null = chips.find((c) => c.intent === run.activeIntent && c.prompt.trim() === run.prompt.trim()) ?? null;

  // The run controller of this mounted view.
  const latest = useRef({ provider, auth });
  latest.current = { provider, auth };
  const controller = useMemo(
    () =>
      createRunController({
        store: assistantRuns,
        mode,
        client: SERVICE,
        errorText: (detail) => assistantErrorText(detail, latest.current.provider, latest.current.auth),
        onStages: (v) => {
          if (v.marker !== undefined) setStageMarker(v.marker);
          if (v.states !== undefined) setStageStates(v.states);
        },
        onAnswered: () => rt.setTestResult(null),
      }),
    [],
  );
  useEffect(() => () => controller.teardown(), []);

  const draftSel: DraftSelection = {
    runtimeType: s.local.runtime_type,
    localModel: s.local.model,
    localBaseUrl: s.local.base_url,
    provider,
    model: s.cloud.model,
  };
  const send = (text: string, intentOverride?: string) => {
    const prompt = text.trim();
    const intent = intentOverride ?? (run.activeIntent || "custom");
    const project = scoped.projectName;
    void controller.send({
      prompt: text,
      intent,
      lane,
      laneLabel: laneLabel(lane),
      selection: draftSel,
      request: queryRequest({
        lane,
        intent,
        mode,
        provider,
        model: s.cloud.model,
        googleAuthMode: googleRoute(s),
        runtimeType: s.local.runtime_type,
        localBaseUrl: s.local.base_url,
        localModel: s.local.model,
        localApiKey: s.local.api_key,
        selectedProject: project,
        limitSnapshot: project ? projectLimitPacket(scopeProject, enforcedProjectScope(writer.settings, project)) : null,
        evidenceSnapshot: projectEvidencePacket(project, scopeProject, mode),
        prompt,
        currentView: selection.lastNonAssistantView || "dashboard",
        demoSnapshot: demoSnapshot(mode, { stats: data.records.stats, burn: data.burn, settings: writer.settings }),
      }),
    });
  };

  const hybrid = hybridViewModel(lane, run.pending, run.answerState, stageMarker, stageStates);
  const scopeEntries = [
    { value: "", label: "No project (global scope)", subtext: "Assistant uses global posture only", meta: "GLOBAL" },
    ...projectOptions.map((o) => ({
      value: o.name,
      label: o.name,
      subtext: o.active ? "Active project" : "Inactive project",
      meta: o.active ? "ACTIVE" : "INACTIVE",
    })),
  ];
  const scopePicker =
    scope && !projectOptions.some((o) => o.name === scope)
      ? [...scopeEntries, { value: scope, label: scope, subtext: "Saved assistant project not in current picker", meta: "SAVED" }]
      : scopeEntries;
  const packet = objectOrNull(run.answerState?.packet_inspector);

  return (
    <div class="va-shell" data-testid="assistant-view" data-mode={mode}>
      <style>{ASSISTANT_CSS + OPTION_PICKER_CSS}</style>
      <header class="va-hero">
        <span class="va-kicker">Vexa Assistant</span>
        <h2 class="va-title">Grounded Operator Assistant</h2>
        <p class="va-sub">
          Use the existing operator console to interrogate Live, Showcase, or Sandbox posture with a truthful runtime class: cloud for real control-plane
          assistant calls using the selected mode packet, or local when a local runtime (Ollama or an OpenAI-compatible server) is reachable.
        </p>
        <div class="va-badges">
          <span class="va-badge" data-testid="mode-chip" style={{ color: badge.text, borderColor: badge.border, background: badge.background }}>
            {badge.label}
          </span>
          <span
            class="va-badge"
            data-testid="runtime-badge"
            style={{ color: runtimeBadge.text, borderColor: runtimeBadge.border, background: runtimeBadge.background }}
          >
            {runtimeBadge.label}
          </span>
          {scope ? <span class="va-badge">{`PROJECT CONTEXT · ${scope}`}</span> : null}
          <span class="va-badge">CONTROL PLANE · SEPARATE FROM MONITORED API</span>
        </div>
      </header>
      {scopePicker.length > 1 ? (
        <div class="va-panel" data-testid="project-scope">
          <div class="va-field">
            <span>Project Scope</span>
            <OptionPicker value={scope} onChange={setScope} options={scopePicker} heading="Project Scope" placeholder="Global (no project)" />
            <small class="va-dim">
              Selecting a project improves project-scoped configuration context and enforced-limit awareness. It does not imply verified per-project telemetry
              unless present.
            </small>
          </div>
        </div>
      ) : null}
      <div class="va-grid">
        <RuntimePanel
          rt={rt}
          t={t}
          auth={auth}
          cloudPath={cloudPath}
          providerOptions={withSavedEntry(provOptions, provider, "provider")}
          modelOptions={withSavedEntry(modelOpts, s.cloud.model, "model")}
          localOptions={withSavedEntry(localOpts, rt.local?.online ? s.local.model : "", "local model")}
          providerLabel={regLabel}
          setProvider={setProvider}
          budget={budget}
          onUpdateSetting={(key, value) => writer.updateSetting(key, value)}
          onNavigateToControl={() => selection.navigate("control")}
          onNavigateToGuide={() => selection.navigate("mission_guide")}
        />
        <PromptPanel
          run={run}
          chips={chips}
          chosen={chosen}
          contextLabel={contextLabel(lane, demo, badge.label)}
          hybrid={hybrid}
          canSend={r.canSend}
          actionText={promptActionText(t, s.runtime_class)}
          scopeNote={scope ? scopeNote(scope) : ""}
          onChip={(c) => assistantRuns.update(mode, { activeIntent: c.intent, prompt: c.prompt })}
          onInput={(text) => {
            const keep = chosen !== null && text.trim() === chosen.prompt.trim();
            assistantRuns.update(mode, keep ? { prompt: text } : { prompt: text, activeIntent: "" });
          }}
          onSend={(text) => send(text)}
          onReask={(text) => {
            assistantRuns.update(mode, { activeIntent: "", prompt: text });
            send(text, "custom");
          }}
          onStop={() => controller.stop({ intent: run.activeIntent || "custom", prompt: run.prompt, lane, laneLabel: laneLabel(lane), selection: draftSel })}
        />
      </div>
      <AnswerPanel answer={run.answerState} hybrid={hybrid} pending={run.pending} chosenIntent={chosen?.intent ?? ""} runtimeClass={s.runtime_class} />
      {packet ? <PacketInspector packet={packet} /> : null}
    </div>
  );
}
