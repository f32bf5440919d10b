// The Ghost's header: the sync dot, the mode, the scope badge, the hand-off
// profile badge, the gauge (a click cycles its mode) and the quick actions
// toggle. In one row they need about 260 px of a 220 px window, so the texts
// sit in two rows beside the gauge: the mode and the profile above, the
// scope badge below with its full 132 px. The gauge is as tall as both
// rows, so the header keeps its height.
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
        display: "grid",
        gridTemplateColumns: "auto auto minmax(0, 1fr) auto auto auto",
        gridTemplateAreas: '"dot mode . profile gauge toggle" "scope scope scope scope gauge toggle"',
        alignItems: "center",
        columnGap: "5px",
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
          gridArea: "dot",
          opacity: motion.animate ? undefined : 0.85,
          animation: motion.animate ? "ghost-dot 2000ms ease-in-out infinite" : undefined,
        }}
      />
      <span data-mode-label="true" style={{ gridArea: "mode", color: modeMeta.dot }}>
        {modeMeta.label}
      </span>
      <span
        data-scope-badge={badge.name}
        title={badge.title}
        // A project's name can be longer than the badge's 132 px; its title
        // names the scope in full.
        style={{
          gridArea: "scope",
          justifySelf: "start",
          color: badgeColor,
          maxWidth: "min(132px, 100%)",
          overflow: "hidden",
          textOverflow: "ellipsis",
          whiteSpace: "nowrap",
        }}
      >
        {`${badge.token} · ${badge.name}`}
      </span>
      {prefs.showProfileBadge ? (
        <span
          data-profile-badge={profile.token}
          title={`${profile.label}: ${profile.detail} Change or hide it in the right-click menu.`}
          style={{ gridArea: "profile", color: "#64748B" }}
        >
          {profile.token}
        </span>
      ) : null}
      <span style={{ gridArea: "gauge", display: "flex" }}>
        <GhostGauge
          reading={view.gauge}
          geometry={density.gauge}
          animate={motion.animate}
          burst={burst}
          pulse={gaugePulse}
          onCycle={() => update({ gaugeMode: nextGaugeMode(prefs.gaugeMode) })}
        />
      </span>
      <button
        type="button"
        data-quick-toggle="true"
        data-no-drag="true"
        aria-expanded={quickOpen}
        title="Toggle Ghost quick actions"
        onMouseDown={(e) => e.stopPropagation()}
        onClick={onQuickToggle}
        style={{
          gridArea: "toggle",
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
