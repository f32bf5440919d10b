// The cockpit Strip: one line in the main window with the model identity,
// the selected cells, the policy chip and the alert banner, coloured by its
// posture. The whole Strip opens the HUD; MINI and FULL toggle the detached
// surfaces (shown only inside the shell).
import { budgetAlertBanner, formatUsd, type BudgetAlertBanner } from "../../modules/useCockpitProjectScope/index";
import { useDriverPing, type CellValue } from "../../modules/cockpit-surface-capabilities/index";
import { usePacedPulse } from "../../runtime/index";
import { stripPalette, stripPolicyChip, stripPosture } from "./strip-model";
import type { SurfaceCells } from "./surface-cells";
import type { CockpitInputs } from "./cockpit-inputs";

export interface CockpitStripProps {
  input: CockpitInputs;
  cells: SurfaceCells;
  visible?: boolean;
  motion: boolean;
  onOpenHud(): void;
  onOpenMini?(): void;
  onOpenFull?(): void;
}

function spendTitle(input: CockpitInputs): string {
  const total = formatUsd(input.snapshot.totalSpend);
  if (input.enforcement && (input.budgetLimit ?? 0) > 0) {
    return `This Vexa month: ${formatUsd(input.monthSpend.amount)} against the enforced monthly budget ${formatUsd(input.budgetLimit)}. All-time spend: ${total}.`;
  }
  return `All-time spend: ${total}, in monitor-only mode.`;
}

export function AlertBanner({ banner }: { banner: BudgetAlertBanner }) {
  return (
    <span
      class="cockpit-alert"
      style={{ borderColor: banner.tone, color: banner.tone }}
      title={[banner.detail, banner.delivery.detail, banner.activity.label].filter(Boolean).join(" · ")}
    >
      <b>{banner.badge}</b>
      <small style={{ color: banner.delivery.tone }}>{banner.delivery.label}</small>
    </span>
  );
}

function Cell({ cell, input, tone }: { cell: CellValue; input: CockpitInputs; tone: string }) {
  if (cell.id === "Defcon") {
    return (
      <span class={`strip-cell strip-defcon${cell.pulse ? " pulse" : ""}`} style={{ color: cell.tone, borderColor: cell.tone }}>
        <small>DEFCON</small>
        <b>{cell.value}</b>
        <small>{cell.label}</small>
      </span>
    );
  }
  const spend = cell.id === "Spend";
  return (
    <span class="strip-cell" data-cell={cell.id} title={spend ? spendTitle(input) : cell.title}>
      <small>{cell.label}</small>
      <b style={{ color: spend ? tone : cell.tone }}>{cell.value}</b>
    </span>
  );
}

export function CockpitStrip({ input, cells, visible = true, motion, onOpenHud, onOpenMini, onOpenFull }: CockpitStripProps) {
  const driver = cells.signal.driver;
  const ping = useDriverPing(driver, motion);
  const raised = usePacedPulse(ping.pulsing && visible);
  if (!visible) return null;
  const posture = stripPosture({
    appMode: input.appMode,
    killSwitchActive: input.killSwitchActive,
    defconLevel: input.defconLevel,
    enforcement: input.enforcement,
    limit: input.budgetLimit,
    monthSpend: input.monthSpend,
    readout: cells.readout,
  });
  const palette = stripPalette(posture, input.appMode);
  const chip = stripPolicyChip({ killSwitchActive: input.killSwitchActive, alertLevel: input.alert?.level ?? null }, input.flightRules);
  const banner = budgetAlertBanner(input.appMode, input.alert, input.killSwitchActive, input.snapshot.notificationSummary as never);
  const model = cells.structural.find((c) => c.id === "CurrentModel");
  const source = model?.sourceLabel;
  const lit = driver.visible ? driver.palette.accent : palette.dot;
  return (
    <div
      class={`cockpit-strip posture-${posture}${motion ? "" : " motion-paused"}`}
      data-posture={posture}
      role="button"
      tabIndex={0}
      title="Open the in-app Cockpit HUD"
      style={{
        borderColor: palette.border,
        color: palette.text,
        boxShadow: `0 0 18px ${palette.ambient}`,
        ["--strip-scan" as string]: `${palette.scanSeconds}s`,
      }}
      onClick={onOpenHud}
      onKeyDown={(e) => (e.key === "Enter" || e.key === " ") && onOpenHud()}
    >
      <span class="strip-scan" style={{ background: `linear-gradient(90deg, transparent, ${palette.glow}, transparent)` }} />
      <span class="strip-identity" title="Active model identity for the current cockpit posture.">
        <span
          class={`strip-pilot${ping.pulsing ? " ping" : ""}${raised ? " raised" : ""}`}
          title={driver.visible ? driver.label : "Mode signal"}
          // The idle pulse's pace; a ping keeps its own.
          style={{ background: lit, boxShadow: `0 0 8px ${lit}`, ...(ping.pulsing ? {} : { animationDuration: `${palette.pulseSeconds}s` }) }}
        />
        <span class="strip-model">
          <small style={{ color: palette.muted }}>{source ? `${source} Model` : "Identity"}</small>
          <b>{model?.value ?? "--"}</b>
        </span>
      </span>
      {cells.badge.active ? (
        <span class="strip-cell" title={cells.badge.detail}>
          <small>{cells.badge.label}</small>
          <b>{cells.badge.value}</b>
        </span>
      ) : null}
      {cells.cells.map((cell) => (
        <Cell key={cell.id} cell={cell} input={input} tone={cells.spendTone} />
      ))}
      {chip ? (
        <span class="strip-chip" title="Compact policy / alert state for this cockpit surface." style={{ color: chip.color, borderColor: chip.color }}>
          {chip.label}
        </span>
      ) : null}
      {banner ? <AlertBanner banner={banner} /> : null}
      <span class="strip-actions">
        {onOpenMini ? (
          <button
            type="button"
            title="Open Detached Mini Cockpit (Ctrl+Shift+M)"
            onClick={(e) => {
              e.stopPropagation();
              onOpenMini();
            }}
          >
            MINI
          </button>
        ) : null}
        {onOpenFull ? (
          <button
            type="button"
            title="Open Detached Full Cockpit (Ctrl+Shift+F)"
            onClick={(e) => {
              e.stopPropagation();
              onOpenFull();
            }}
          >
            FULL
          </button>
        ) : null}
      </span>
    </div>
  );
}
