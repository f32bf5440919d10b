// The Control Center's tabs beside the kill-switch card: the API Vault,
// Traffic Control (per-provider, per-model and per-project switches) and
// Alerts & Budget (global budget and warning, enforcement, background
// recording), one pane at a time: the Control Center's own tabs choose it.
import { LimitInput } from "../../limits/index";
import type { ProviderStateStore, ProviderStoreSnapshot } from "../../limits/index";
import { PROVIDER_REGISTRY } from "../../../runtime/index";
import { frontierLinkPosture } from "../../cockpit-strip/cockpit-inputs";
import type { CycleTexts } from "../../settings/cycle-texts";
import type { SettingsRecord } from "../../settings/settings-record";
import { ApiVaultTab, providerName } from "./ApiVaultTab";
import { isDesktopShell } from "../../../runtime/index";
import type { ProofLane } from "../../alerts/proof-lanes";
import { alertsCardChips } from "./alerts-card";
import { collectorStatusLabel } from "./collector-readout";
import { asObject, numberOr, type JsonObject as Row, nonNegativeOrNull, numericOrNull } from "../../../runtime/json";
import { formatUsd } from "../../../modules/useCockpitProjectScope/index";
import { PROVIDER_STYLES } from "./styles";
import type { VaultState } from "./useVault";

export interface ControlCenterTabsProps {
  appMode: string;
  settings: SettingsRecord;
  backgroundStatus: unknown;
  vault: VaultState;
  store: ProviderStateStore | null;
  snapshot: ProviderStoreSnapshot | null;
  cycleTexts: CycleTexts;
  updateSetting(key: string, value: unknown): Promise<boolean>;
  saveLimitSettings(changes: unknown): Promise<SettingsRecord | null>;
  refreshStatus(): Promise<void>;
  enforcementHint: { show: boolean; maybeExplain(enabled: boolean): void; dismiss(): void };
  navigate(view: string): void;
  // The pane shown.
  only: "vault" | "traffic" | "budget";
  // The delivery truth ladder and summary the Alerts card's chips read.
  proofLanes: readonly ProofLane[];
  deliveryTruthLabel: string;
}

export function ControlCenterTabs(props: ControlCenterTabsProps) {
  const tab = props.only;
  return (
    <div class="control-center-tabs">
      <style>{PROVIDER_STYLES}</style>
      {tab === "vault" ? (
        <ApiVaultTab
          appMode={props.appMode}
          settingsMasked={asObject(props.settings.api_keys_masked) as Record<string, string>}
          projectMasked={asObject(props.settings.project_api_keys_masked)}
          onDeleteOverride={(project, provider) => props.updateSetting("project_api_keys", { [project]: { [provider]: "" } })}
          backgroundStatus={props.backgroundStatus}
          vault={props.vault}
        />
      ) : tab === "traffic" ? (
        <TrafficControl {...props} />
      ) : (
        <AlertsAndBudget {...props} />
      )}
    </div>
  );
}

function Switch({ on, onToggle, label }: { on: boolean; onToggle(): void; label: string }) {
  return (
    <button
      type="button"
      class="cc-switch"
      aria-label={label}
      aria-pressed={on ? "true" : "false"}
      style={{ color: on ? "#F87171" : "#34D399" }}
      onClick={onToggle}
    >
      {on ? "BLOCKED" : "ACTIVE"}
    </button>
  );
}

// "$<spent or 0> / $<limit>" in money: a spend the record does not hold
// reads $0.00; a limit it does not hold is unknown, never a $0 limit.
function projectSpendLine(project: Row): string {
  const amount = (value: unknown) => nonNegativeOrNull(numericOrNull(value));
  return `ACTIVE — ${formatUsd(amount(project.spent) ?? 0)} / ${formatUsd(amount(project.limit), "—")}`;
}

function TrafficControl({ settings, updateSetting, snapshot, store }: ControlCenterTabsProps) {
  const providerSwitches = settings.provider_killswitches ?? {};
  const modelSwitches = settings.model_killswitches ?? {};
  const projects = (snapshot?.state.projects ?? {}) as Record<string, Row>;
  return (
    <section class="glass-panel traffic-control">
      <h3>⚡ Granular Kill Switches</h3>
      <p>Independently disable API traffic per provider, model, or project without engaging the global kill switch.</p>
      {Object.entries(PROVIDER_REGISTRY).map(([p, meta]) => (
        <div class="cc-provider-switches" key={p} data-provider={p}>
          <span>{meta.icon}</span> <strong>{meta.name.toUpperCase()}</strong> <span>ALL MODELS</span>
          <Switch
            label={`${meta.name} kill switch`}
            on={providerSwitches[p] === true}
            onToggle={() => void updateSetting("provider_killswitches", { ...providerSwitches, [p]: providerSwitches[p] !== true })}
          />
          <div class="cc-model-switches">
            {meta.models.map((m) => (
              <span key={m.name}>
                {m.name}
                <Switch
                  label={`${m.name} kill switch`}
                  on={modelSwitches[m.name] === true}
                  onToggle={() => void updateSetting("model_killswitches", { ...modelSwitches, [m.name]: modelSwitches[m.name] !== true })}
                />
              </span>
            ))}
          </div>
        </div>
      ))}
      <h4>PROJECT NEXUS NODE STATUS</h4>
      {Object.keys(projects).length === 0 ? (
        <p>No projects configured. Go to Projects Nexus to spawn a node.</p>
      ) : (
        Object.entries(projects).map(([name, project]) => {
          const active = project.active !== false;
          return (
            <div class="cc-project" key={name}>
              <span>{typeof project.icon === "string" ? project.icon : "🚀"}</span> <strong>{name.toUpperCase()}</strong>{" "}
              <span class="cc-project-state" style={{ color: active ? (typeof project.color === "string" ? project.color : undefined) : "#F87171" }}>
                {active ? projectSpendLine(project) : "KILLED (TRAFFIC BLOCKED)"}
              </span>
              <Switch label={`${name} project switch`} on={!active} onToggle={() => store?.updateProject(name, "active", !active)} />
            </div>
          );
        })
      )}
    </section>
  );
}

function AlertsAndBudget(props: ControlCenterTabsProps) {
  const { appMode, settings, backgroundStatus, enforcementHint } = props;
  const live = appMode === "live";
  const enforcing = settings.budget_enforcement_enabled === true;
  const budget = numberOr(settings.budget_limit, 0);
  const warning = numberOr(settings.warning_limit, 0);
  const recording = settings.background_recording;
  const recordingOn = recording.enabled !== false;
  const posture = frontierLinkPosture(appMode, settings, backgroundStatus);
  const apiProviders = Object.entries(asObject(asObject(asObject(backgroundStatus).api).providers)).map(([id, r]): Row & { id: string; name: string } => ({
    ...asObject(r),
    id,
    name: providerName(id),
  }));
  apiProviders.sort((a, b) => Number(b.supported === true) - Number(a.supported === true) || a.name.localeCompare(b.name));
  const supported = apiProviders.filter((r) => r.supported === true);
  const unsupported = apiProviders.filter((r) => r.supported !== true);
  const proxyNames = Object.entries(asObject(asObject(asObject(backgroundStatus).proxy).providers))
    .filter(([, r]) => asObject(r).supported === true)
    .map(([id, r]) => (typeof asObject(r).display_name === "string" ? String(asObject(r).display_name) : providerName(id)))
    .sort();

  const setEnforcement = (enabled: boolean) => {
    enforcementHint.maybeExplain(enabled);
    void props.updateSetting("budget_enforcement_enabled", enabled);
  };
  const saveBudget = async (value: number) => {
    const record = await props.saveLimitSettings({ budget_limit: value, warning_limit: Math.min(warning, value) });
    if (record?.enforced_limits_v1 && props.store) props.store.updateLimitProfiles(record.enforced_limits_v1 as never);
  };
  const toggleRecording = async () => {
    const next = !recordingOn;
    const ok = await props.updateSetting("background_recording", { ...recording, enabled: next, frontier_enabled: next, api_enabled: next });
    if (ok) await props.refreshStatus();
  };

  return (
    <section class="glass-panel alerts-budget">
      <h3>Budget / Limit Controls</h3>
      <p>
        Limits are opt-in. Vexa global monthly budgets use the current Vexa month, not provider billing cycles. Set monitoring thresholds here, then turn
        enforcement on only when you want Vexa to actively cap usage.
      </p>
      <div class="cc-enforcement">
        <strong>ENFORCED BUDGET / LIMIT</strong>
        <span>
          {enforcing
            ? "Vexa will actively enforce the global budget / limit and can hold the kill switch when reached."
            : "Monitoring only. No budget cap is enforced until you turn this on."}
        </span>
        <button
          type="button"
          title={enforcing ? "Switch back to monitoring only." : "Turn on active budget enforcement."}
          onClick={() => setEnforcement(!enforcing)}
        >
          {enforcing ? "ON" : "OFF"}
        </button>
      </div>
      {enforcementHint.show ? (
        <div class="cc-enforcement-hint" role="status">
          Enabling a limit changes Vexa from passive monitoring to active enforcement.{" "}
          <button type="button" onClick={enforcementHint.dismiss}>
            DISMISS
          </button>
        </div>
      ) : null}
      <div class="cc-budget-field">
        Budget / Limit ($) <LimitInput label="Global monthly budget" value={budget} unit="dollars" onChange={saveBudget} />
      </div>
      <div class="cc-budget-field">
        Warning Threshold ($){" "}
        <LimitInput
          label="Global monthly warning"
          value={warning}
          unit="dollars"
          maxValue={budget}
          onChange={(v) => props.saveLimitSettings({ warning_limit: v })}
        />
      </div>
      <p>
        <strong>Mode:</strong> {enforcing ? "active enforcement" : "monitoring only"}. Warning thresholds stay informational until enforcement is enabled.
      </p>
      <div class="cc-semantics">
        <strong>VEXA MONTHLY SEMANTICS</strong>
        <p>Global budget and warning thresholds apply to the current Vexa calendar month only. Vexa resets at local midnight on the first of the next month.</p>
        <p>
          <strong>Window:</strong> {props.cycleTexts.window}
        </p>
        <p>
          <strong>Next reset:</strong> {props.cycleTexts.nextReset}
        </p>
        <p>
          <strong>Timezone:</strong> {props.cycleTexts.timeZone}
        </p>
        <p>Provider plan resets and billing-cycle readouts in Billing remain provider-defined and separate from Vexa monthly budget semantics.</p>
      </div>
      <div class="cc-recording">
        <strong>BACKGROUND RECORDING</strong> <span>Background Recording</span>{" "}
        <span class="vault-pill" style={{ color: posture.color }} title={posture.detail}>
          {posture.label}
        </span>
        <button
          type="button"
          disabled={!live}
          title={
            !live
              ? "Demo modes never control real background collectors."
              : recordingOn
                ? "Pause Zodovira replay and supported API background sync"
                : "Allow Zodovira replay and supported API background sync"
          }
          onClick={() => void toggleRecording()}
        >
          {recordingOn ? "ON" : "OFF"}
        </button>
      </div>
      <p>
        <strong>Scope:</strong> controls Zodovira extension + backend replay, plus supported API background sync from backend-admin usage APIs.
      </p>
      <p>
        <strong>API coverage:</strong>{" "}
        {!live
          ? "Demo modes never run real API collectors."
          : supported.length
            ? `Backend collectors currently exist for ${supported.map((r) => r.name).join(", ")}.`
            : "Awaiting backend collector status..."}
      </p>
      {live
        ? supported.map((r) => (
            <p class="cc-collector-line" key={r.id}>
              {r.name} <span style={{ color: collectorStatusLabel(r.status).color }}>{collectorStatusLabel(r.status).label}</span>
              {r.key_source ? ` via ${r.key_source === "env" ? "ENV" : "VAULT"}` : ""}
            </p>
          ))
        : null}
      {unsupported.length ? <p>{`Unsupported today: ${unsupported.map((r) => r.name).join(", ")}.`}</p> : null}
      <p>
        <strong>Request-side proxy:</strong>{" "}
        {!live
          ? "Demo modes never proxy real API traffic."
          : proxyNames.length
            ? `${proxyNames.join(", ")} can emit per-request live API telemetry when your client points at Vexa's local proxy while the local backend is running.`
            : "Awaiting proxy capability status..."}
      </p>
      <div class="cc-alerts-card">
        <h4>Alerts</h4>
        <p>
          Notification surfaces now live on the dedicated Alerts page: the resident background alert loop, warning preferences and destinations, the delivery
          truth ladder, and channel diagnostics. Budget and warning thresholds stay on this page.
        </p>
        <button type="button" onClick={() => props.navigate("alerts_center")}>
          OPEN ALERTS
        </button>
        <div class="cc-alerts-chips">
          {alertsCardChips({
            desktopShell: isDesktopShell(),
            backgroundMonitoring: settings.background_monitoring === true,
            lanes: props.proofLanes,
            truthLabel: props.deliveryTruthLabel,
          }).map((chip) => (
            <span key={chip.label} class="vault-pill" style={{ color: chip.color, border: `1px solid ${chip.color}` }}>
              {chip.label}
            </span>
          ))}
        </div>
      </div>
    </section>
  );
}
