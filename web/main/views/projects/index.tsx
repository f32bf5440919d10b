// The Projects view ("PROJECTS NEXUS"): the user's projects as a star map,
// an orbital galaxy or a grid of cards, with the selected project's mission
// data beside them. It sends no request of its own: its data and actions
// come from the provider-state store and the main window's writers.
import { useEffect, useMemo, useState } from "preact/hooks";
import {
  PROVIDER_REGISTRY,
  ProjectLimitsEditor,
  isUnlimited,
  projectList,
  projectSummary,
  useProviderStore,
  type ViewSlices,
  type ProjectListEntry,
} from "../../shared";
import { useAssistantProjectScope } from "../../../modules/assistant-project-scope/index";
import { projectLimitContractLabel } from "../../../modules/project-limit-contract/index";
import { projectBudgetDisplay } from "./budget";
import { DetailPanel } from "./DetailPanel";
import { KillToggle } from "./KillToggle";
import { dockLayout, expandedDockWidth } from "./dock";
import { Emblem } from "./Emblem";
import type { NexusEnv } from "./env";
import { count, money } from "./formats";
import { GridView } from "./GridView";
import { ConstellationMap, GalaxyMap } from "./Maps";
import { SpawnDialog } from "./SpawnDialog";
import { NEXUS_STYLES } from "./styles";
import { projectTelemetry } from "./telemetry";

type ViewMode = "constellation" | "galaxy" | "grid";
const MODES: Array<[ViewMode, string]> = [
  ["constellation", "◉"],
  ["galaxy", "❂"],
  ["grid", "▦"],
];

const MSG_KILL_REFUSED = "The project kill switch was not changed.";

function useWidth(): number {
  const [width, setWidth] = useState(typeof window === "undefined" ? 1280 : window.innerWidth);
  useEffect(() => {
    const update = () => setWidth(window.innerWidth);
    window.addEventListener("resize", update);
    return () => window.removeEventListener("resize", update);
  }, []);
  return width;
}

export default function ProjectNexus({ data, writer }: Pick<ViewSlices, "data" | "writer">) {
  const scope = useAssistantProjectScope();
  const provider = useProviderStore();
  const width = useWidth();
  const [mode, setMode] = useState<ViewMode>("constellation");
  const [selected, setSelected] = useState<string | null>(null);
  const [spawning, setSpawning] = useState(false);
  const [collapsed, setCollapsed] = useState(false);
  const [error, setError] = useState("");
  const [killRefused, setKillRefused] = useState(false);

  const state = provider?.snapshot.state ?? null;
  const list = useMemo(() => (state ? projectList(state.projects) : []), [state?.projects]);
  const chosen: ProjectListEntry | null = list.find((p) => p.name === selected) ?? null;
  // The demo figures are drawn afresh only when the mode, the selection or
  // the project's spend changes, not on every render.
  const telemetry = useMemo(() => (chosen ? projectTelemetry(chosen, data.appMode, Date.now()) : null), [data.appMode, chosen?.name, chosen?.spent]);
  if (!provider || !state) {
    return (
      <div class="glass-panel" data-limits={projectLimitContractLabel(scope)}>
        LOADING PROJECTS
      </div>
    );
  }
  const { store } = provider;
  const appMode = data.appMode;
  const env: NexusEnv = {
    appMode,
    writer,
    store,
    state,
    registry: PROVIDER_REGISTRY,
    // Live, only the service's policy is enforced: a project it holds no
    // budget for is shown as bypassed, whatever the page's flags say.
    budgetOf: (name, fallback) => projectBudgetDisplay(writer.settings, name, (key) => appMode === "live" || isUnlimited(state, key), fallback ?? 500),
    toggleKill: async (name) => {
      const project = state.projects[name];
      if (!project) return;
      const active = project.active !== false;
      setError("");
      setKillRefused(false);
      // Live, only the service's switch stops the proxy: the store follows
      // once the service accepted it.
      if (appMode === "live") {
        const switches = { ...(writer.settings.project_killswitches ?? {}), [name]: active };
        if (!(await writer.updateSetting("project_killswitches", switches))) {
          setKillRefused(true);
          return;
        }
      }
      store.updateProject(name, { active: !active });
    },
  };
  const summary = projectSummary(list);
  const dock = dockLayout({ width, selected: chosen !== null, collapsed });
  const killError = killRefused ? `${MSG_KILL_REFUSED} ${writer.settingsError || "The service did not accept it."}` : "";
  const limitsProject = list.find((p) => p.showLimits === true) ?? null;

  const panel =
    chosen && telemetry ? (
      <DetailPanel
        env={env}
        project={chosen}
        budget={env.budgetOf(chosen.name, chosen.limit)}
        telemetry={telemetry}
        error={error || killError}
        setError={setError}
        onClose={() => setSelected(null)}
        onDeleted={() => setSelected(null)}
      />
    ) : null;
  const budget = chosen ? env.budgetOf(chosen.name, chosen.limit) : null;

  return (
    <div class="nexus" data-limits={projectLimitContractLabel(scope)} data-mode={mode}>
      <style>{NEXUS_STYLES}</style>
      <header class="nexus-head">
        <h2 class="nexus-title">PROJECTS NEXUS</h2>
        <div class="nexus-tabs" role="tablist">
          {MODES.map(([id, glyph]) => (
            <button type="button" role="tab" key={id} aria-selected={mode === id ? "true" : "false"} onClick={() => setMode(id)}>
              {`${glyph} ${id}`}
            </button>
          ))}
        </div>
        <div class="nexus-stats">
          <div class="nexus-stat">
            <small>Nodes</small>
            <b>{summary.total}</b>
            <i>{`${summary.active} live`}</i>
          </div>
          <div class="nexus-stat">
            <small>Aggregate TPM</small>
            <b>{count(summary.totalTpm)}</b>
          </div>
          <div class="nexus-stat">
            <small>Total Spend</small>
            <b>{money(summary.totalSpent)}</b>
            <i>{`of ${money(summary.totalBudget)}`}</i>
          </div>
          <div class="nexus-stat">
            <small>Providers</small>
            <b>{summary.providers}</b>
          </div>
        </div>
        <button type="button" class="nexus-btn primary" onClick={() => setSpawning(true)}>
          + SPAWN PROJECT
        </button>
      </header>
      {killError && !chosen ? (
        <p role="alert" class="nexus-error">
          {killError}
        </p>
      ) : null}
      <div class="nexus-body">
        {mode === "grid" ? (
          <GridView
            env={env}
            projects={list}
            onSelect={(name) => {
              setSelected(name);
              setMode("constellation");
            }}
            onSpawn={() => setSpawning(true)}
          />
        ) : mode === "galaxy" ? (
          <GalaxyMap env={env} projects={list} selected={selected} onSelect={setSelected} />
        ) : (
          <ConstellationMap env={env} projects={list} selected={selected} onSelect={setSelected} />
        )}
        {chosen && budget ? (
          mode === "grid" ? (
            <aside class="nexus-dock grid" style={{ width: `${expandedDockWidth(width)}px` }}>
              {panel}
            </aside>
          ) : dock.state === "rail" ? (
            <aside class="nexus-dock nexus-rail" style={{ width: `${dock.width}px` }}>
              <button type="button" class="nexus-btn" title="Expand mission data" onClick={() => setCollapsed(false)}>
                ⟨
              </button>
              <Emblem shape={chosen.shape} icon={chosen.icon} logo={chosen.logo} color={chosen.color} size={32} />
              <KillToggle active={chosen.active} onToggle={() => void env.toggleKill(chosen.name)} />
              <span class="nexus-badge">{budget.limitsDisabled ? "BYPASS" : "ARMED"}</span>
              <button type="button" class="nexus-btn" title="Close" onClick={() => setSelected(null)}>
                ✕
              </button>
            </aside>
          ) : (
            <aside class={`nexus-dock ${dock.state}`} style={{ width: `${dock.width}px` }}>
              <div class="nexus-row" style={{ padding: "6px 8px 0" }}>
                <button type="button" class="nexus-btn" title="Collapse to rail" onClick={() => setCollapsed(true)}>
                  ⟩
                </button>
              </div>
              {panel}
            </aside>
          )
        ) : null}
      </div>
      <footer class="nexus-foot">
        <span>VEXA-MONITOR v4.0 — NEXUS MASTERPIECE</span>
        <span>{`${summary.active}/${summary.total} NODES ROUTING · ${count(summary.totalTpm)} TPM AGGREGATE`}</span>
      </footer>
      {spawning ? (
        <SpawnDialog
          env={env}
          onClose={() => setSpawning(false)}
          onSpawned={(name) => {
            setSpawning(false);
            setSelected(name);
          }}
        />
      ) : null}
      <ProjectLimitsEditor
        isOpen={limitsProject !== null}
        onClose={() => limitsProject && store.updateProject(limitsProject.name, { showLimits: false })}
        focusProject={limitsProject?.name ?? null}
        appMode={appMode}
        settings={writer.settings}
        onSaveLimitSettings={(payload) => writer.saveLimitSettings(payload)}
        store={store}
        state={state}
      />
    </div>
  );
}
