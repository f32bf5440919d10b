// The kill-switch part of the Control Center: the global switch's state and
// the buttons that ask for the Master PIN. The Control Center's tabs sit
// beside it (providers/ControlCenterTabs.tsx).
import type { KillSwitchAction } from "../security/KillSwitchPinModal";
import { MasterPinInlineEditor } from "../security/MasterPinInlineEditor";
import type { SecurityClient } from "../security/pin-client";
import type { SettingsRecord } from "../settings/settings-record";

export interface ControlCenterKillSwitchProps {
  appMode: string;
  settings: SettingsRecord;
  client: SecurityClient;
  onPinSaved(): void;
  onRequest(action: KillSwitchAction): void;
}

export function ControlCenterKillSwitch({ appMode, settings, client, onPinSaved, onRequest }: ControlCenterKillSwitchProps) {
  const active = settings.kill_switch_active === true;
  return (
    <div class="control-center">
      <section class="glass-panel kill-switch-panel">
        <h2>GLOBAL KILL SWITCH</h2>
        <p class="kill-switch-state" data-active={active ? "true" : "false"} style={{ color: active ? "#EF4444" : "#10B981" }}>
          {active ? "ENGAGED — outbound API proxy traffic is blocked" : "RELEASED — traffic flows under the configured limits"}
        </p>
        <p class="kill-switch-pin">
          {settings.kill_switch_pin_set === true ? "Master PIN: SET" : settings.kill_switch_pin_set === false ? "Master PIN: NOT SET" : "Master PIN: UNKNOWN"}
        </p>
        <MasterPinInlineEditor
          pinSet={settings.kill_switch_pin_set === true}
          onSaved={onPinSaved}
          readOnlyReason={appMode === "live" ? undefined : "The device Master PIN is created and changed in Live."}
          client={client}
        />
        <button type="button" class={active ? "kill-release" : "kill-engage"} onClick={() => onRequest(active ? "disengage" : "engage")}>
          {active ? "RELEASE KILL SWITCH" : "ENGAGE KILL SWITCH"}
        </button>
      </section>
    </div>
  );
}
