// The Ghost's header: the sync dot, the mode, the scope badge, the hand-off
// profile badge, the gauge (a click cycles its mode) and the quick actions
// toggle.
import type { AppModeMeta } from "../../runtime/index";
import { handoffProfileOf, nextGaugeMode, type GhostPrefsState, type GhostView } from "../../modules/ghost-surface-state/index";
import type { GhostScopeBadge } from "../../modules/vexa-doctor-snapshot/index";
import type { Density } from "./density";
import { GhostGauge } from "./GhostGauge";
import { FEEDBACK_COLORS } from "./useFeedback";
import type { GhostMotion } from "./useGhostMotion";

export interface GhostHeaderProps {
  dot: string;
  modeMeta: Readonly<AppModeMeta>;
  badge: GhostScopeBadge;
  badgeColor: string;
  prefs: GhostPrefsState;
  update(change: Partial<GhostPrefsState>): void;
  view: GhostView;
  density: Density;
  motion: GhostMotion;
  burst: number;
  gaugePulse: boolean;
  quickOpen: boolean;
  onQuickToggle(): void;
}

export function GhostHeader({
  dot,
  modeMeta,
  badge,
  badgeColor,
  prefs,
  update,
  view,
  density,
  motion,
  burst,
  gaugePulse,
  quickOpen,
  onQuickToggle,
}: GhostHeaderProps) {
  const profile = handoffProfileOf(prefs.handoffThresholdProfile);
  return (
    <header
      data-ghost-header="true"
      style={{
        display: "flex",
        alignItems: "center",
        gap: "5px",
        minWidth: 0,
        fontSize: `${density.labelSize}px`,
        letterSpacing: "0.04em",
        whiteSpace: "nowrap",
      }}
    >
      <span
        data-sync-dot={dot}
        style={{
          width: "5px",
          height: "5px",
          borderRadius: "50%",
          background: dot,
          flex: "0 0 auto",
          opacity: motion.animate ? undefined : 0.85,
          animation: motion.animate ? "ghost-dot 2000ms ease-in-out infinite" : undefined,
        }}
      />
      <span data-mode-label="true" style={{ color: modeMeta.dot, flex: "0 0 auto" }}>
        {modeMeta.label}
      </span>
      <span
        data-scope-badge={badge.name}
        title={badge.title}
        style={{ color: badgeColor, maxWidth: "132px", overflow: "hidden", textOverflow: "ellipsis", whiteSpace: "nowrap" }}
      >
        {`${badge.token} · ${badge.name}`}
      </span>
      {prefs.showProfileBadge ? (
        <span
          data-profile-badge={profile.token}
          title={`${profile.label}: ${profile.detail} Change or hide it in the right-click menu.`}
          style={{ color: "#64748B", flex: "0 0 auto" }}
        >
          {profile.token}
        </span>
      ) : null}
      <span style={{ flex: "1 1 auto" }} />
      <GhostGauge
        reading={view.gauge}
        geometry={density.gauge}
        animate={motion.animate}
        burst={burst}
        pulse={gaugePulse}
        onCycle={() => update({ gaugeMode: nextGaugeMode(prefs.gaugeMode) })}
      />
      <button
        type="button"
        data-quick-toggle="true"
        data-no-drag="true"
        aria-expanded={quickOpen}
        title="Toggle Ghost quick actions"
        onMouseDown={(e) => e.stopPropagation()}
        onClick={onQuickToggle}
        style={{
          flex: "0 0 auto",
          background: "transparent",
          border: "none",
          padding: "0 2px",
          fontSize: `${density.labelSize + 2}px`,
          fontFamily: "inherit",
          cursor: "pointer",
          color: view.visual.handoff_arrow_visible ? FEEDBACK_COLORS[view.visual.semantic_tone === "critical" ? "critical" : "warning"] : "#94A3B8",
        }}
      >
        ↗
      </button>
    </header>
  );
}
