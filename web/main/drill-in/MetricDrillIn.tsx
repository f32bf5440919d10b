// The overlay that explains one dashboard metric. It closes on the dimmed
// backdrop, on "ESC ×" and on the Escape key.
import { useEffect } from "preact/hooks";
import { drillBreakdown, drillComparison, drillFacts, drillHeader, drillRunwayModes, drillValue, drillWindows, readDrillTarget } from "./drill-model";
import { DRILL_STYLES } from "./styles";

export interface MetricDrillInProps {
  target: unknown;
  stats: unknown;
  frontierStats: unknown;
  onClose(): void;
}

export function MetricDrillIn({ target: raw, stats, frontierStats, onClose }: MetricDrillInProps) {
  const target = readDrillTarget(raw);
  useEffect(() => {
    if (!target) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [target !== null, onClose]);
  if (!target) return null;

  const header = drillHeader(target);
  const value = drillValue(target);
  const facts = drillFacts(target);
  const comparison = drillComparison(target, stats, frontierStats);
  const modes = drillRunwayModes(target);
  const windows = drillWindows(target);
  const breakdown = drillBreakdown(target, stats, frontierStats);
  const colour = target.def?.color ?? "#A78BFA";

  return (
    <div class="drill-backdrop" data-testid="metric-drill-in" onClick={onClose}>
      <style>{DRILL_STYLES}</style>
      <div class="drill-panel" role="dialog" aria-modal="true" aria-label={header.title} onClick={(e) => e.stopPropagation()}>
        <header class="drill-head">
          <div>
            <h2 style={{ color: colour }}>{header.title}</h2>
            <small>{header.line}</small>
          </div>
          <span class={`drill-badge ${target.type}`}>{header.badge}</span>
          <button type="button" class="drill-close" onClick={onClose}>
            ESC ×
          </button>
        </header>

        <div class="drill-value">
          <strong style={{ color: colour }}>{value.text}</strong>
          <small>{value.caption}</small>
        </div>

        <dl class="drill-facts">
          {facts.map((f) => (
            <div key={f.label}>
              <dt>{f.label}</dt>
              <dd>
                {f.value}
                {f.limited ? <em class="drill-limited">LIMITED DATA</em> : null}
              </dd>
            </div>
          ))}
        </dl>

        <section class="drill-section" data-section="comparison">
          <h3>{comparison.heading}</h3>
          {comparison.kind === "none" ? <p class="drill-muted">{comparison.text}</p> : null}
          {comparison.kind === "awaiting" ? (
            <div class="drill-awaiting">
              <span>◇</span>
              <strong>{comparison.title}</strong>
              <small>{comparison.hint}</small>
            </div>
          ) : null}
          {comparison.kind === "pair" ? (
            <>
              <div class="drill-tiles">
                {[comparison.own, comparison.other].map((tile) => (
                  <div class="drill-tile" key={tile.heading}>
                    <small>{tile.heading}</small>
                    <strong>{tile.value}</strong>
                    <span>{tile.note}</span>
                  </div>
                ))}
              </div>
              {comparison.difference ? (
                <div class="drill-difference">
                  <small>{comparison.difference.label}</small>
                  <strong>{comparison.difference.text}</strong>
                </div>
              ) : null}
              {comparison.approximate ? <p class="drill-muted">CROSS-SOURCE VALUES ARE APPROXIMATE · DIFFERENT MEASUREMENT METHODS</p> : null}
            </>
          ) : null}
        </section>

        {modes ? (
          <section class="drill-section" data-section="runway-modes">
            <h3>
              RUNWAY MODES <span title={modes.scopeTitle}>{modes.scopeLabel}</span>
              <em class="drill-chip" style={{ color: modes.chipColour, borderColor: modes.chipColour }}>
                {modes.chip}
              </em>
            </h3>
            <div class="drill-tiles">
              <div class="drill-tile" style={{ borderColor: colour }}>
                <small>LIKELY RUNWAY</small>
                <strong style={{ color: colour }}>{modes.likely.text}</strong>
                <span>{modes.likely.source}</span>
              </div>
              <div class="drill-tile amber">
                <small>CURRENT PACE</small>
                <strong>{modes.pace.text}</strong>
                <span>{modes.pace.source}</span>
              </div>
            </div>
          </section>
        ) : null}

        {windows ? (
          <section class="drill-section" data-section="windows">
            <h3>
              MODELED WINDOWS <span>{windows.source}</span>
              {windows.partial ? <em class="drill-chip">PARTIAL MODEL</em> : null}
            </h3>
            {windows.rows.map((w) => (
              <div class={`drill-window${w.empty ? " empty" : ""}`} key={w.label}>
                <div>
                  <strong>{w.label}</strong>
                  <small>{w.note}</small>
                </div>
                <dl>
                  <div>
                    <dt>TOKENS USED</dt>
                    <dd>{w.used}</dd>
                  </div>
                  <div>
                    <dt>TOKENS LEFT</dt>
                    <dd>{w.left}</dd>
                  </div>
                  <div>
                    <dt>RUNWAY</dt>
                    <dd class={w.runwayRed ? "red" : "amber"}>{w.runway}</dd>
                  </div>
                </dl>
              </div>
            ))}
          </section>
        ) : null}

        <section class="drill-section" data-section="breakdown">
          <h3>{breakdown.heading}</h3>
          <div class="drill-breakdown">
            {breakdown.tiles.map((tile) => (
              <div class="drill-provider" key={tile.key} data-provider={tile.key}>
                <div class="drill-provider-head">
                  <span class="drill-icon" style={{ background: tile.color }}>
                    {tile.icon}
                  </span>
                  <strong>{tile.name}</strong>
                  {tile.window ? <small>{tile.window}</small> : null}
                </div>
                {tile.values.map((v) => (
                  <div class="drill-provider-row" key={v.label}>
                    <small>{v.label}</small>
                    <span>{v.text}</span>
                  </div>
                ))}
                {tile.empty ? <p class="drill-muted">{tile.empty}</p> : null}
              </div>
            ))}
          </div>
        </section>
      </div>
    </div>
  );
}
