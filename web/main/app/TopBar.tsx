// The top bar: the title, the mode badge, the enforced-block chip, the agent
// resets, the mode switcher, the cockpit strip toggle, the date and the way
// to the Zodovira plans (read-only in showcase).
import type { AppMode } from "../../runtime/index";
import type { AgentUsageHook } from "../../modules/agent-tracker-strip/index";
import type { BudgetAlert } from "../../modules/useCockpitProjectScope/index";
import { AgentResetsWidget } from "../agent-resets/AgentResetsWidget";
import { formatTopBarDate, modeVisual } from "../core/nav";
import { ModeSwitcher } from "./ModeSwitcher";

export interface TopBarProps {
  appMode: AppMode;
  setAppMode(mode: AppMode): void;
  alert: BudgetAlert | null;
  agentUsage: AgentUsageHook;
  pageVisible: boolean;
  stripVisible: boolean;
  setStripVisible(visible: boolean): void;
  openFrontierPlans(): void;
}

export function TopBar({ appMode, setAppMode, alert, agentUsage, pageVisible, stripVisible, setStripVisible, openFrontierPlans }: TopBarProps) {
  const visual = modeVisual(appMode);
  const showcase = appMode === "showcase";
  return (
    <header class="vexa-topbar">
      <div class="vexa-topbar-left">
        <h1 class="vexa-title">VEXA-MONITOR</h1>
        <span
          class="mode-badge"
          data-testid="mode-badge"
          style={{ color: visual.text, background: visual.background, border: `1px solid ${visual.border}`, boxShadow: `0 0 12px ${visual.shadow}` }}
        >
          <span class="mode-badge-dot" style={{ background: visual.dot }} />
          {visual.label}
        </span>
        {alert?.level === "limit" ? (
          <span class="enforced-chip">
            <i />
            ENFORCED BLOCK
          </span>
        ) : null}
      </div>
      <div class="vexa-topbar-right">
        <AgentResetsWidget appMode={appMode} usage={agentUsage.usage} visible={pageVisible} />
        <ModeSwitcher appMode={appMode} setAppMode={setAppMode} />
        <button
          type="button"
          title={stripVisible ? "Hide the cockpit strip" : "Show the cockpit strip"}
          style={{ borderColor: visual.strongBorder }}
          onClick={() => setStripVisible(!stripVisible)}
        >
          COCKPIT
        </button>
        <span class="vexa-date">{formatTopBarDate(new Date())}</span>
        <button
          type="button"
          disabled={showcase}
          title={showcase ? "Showcase plans are read-only" : "Manage Zodovira plan configuration"}
          style={{ borderColor: visual.border }}
          onClick={openFrontierPlans}
        >
          {showcase ? "🔒 SHOWCASE PLANS LOCKED" : "⚙ MANAGE PLANS"}
        </button>
      </div>
    </header>
  );
}
