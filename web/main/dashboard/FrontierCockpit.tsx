// "FRONTIER COCKPIT": browser-observed usage per provider. Three spotlight
// provider cards with their token windows and plan state, the metric cards
// of the runway model, the model breakdown of a target card and the
// spotlight spend comparison.
import { numericOr } from "../../runtime/json";
import { useLayoutEffect, useRef, useState } from "preact/hooks";
import { PROVIDER_REGISTRY, providerDisplay, setPacedTimeout, usePacedPulse } from "../../runtime/index";
import { formatCompactDecimal } from "../../modules/useCockpitProjectScope/index";
import { modelLabel } from "../../modules/useCockpitProjectScope/index";
import {
  FRONTIER_CARDS,
  bestObservedModel,
  hostsFooter,
  nextToAdd,
  planChip,
  spendComparison,
  windowTabLabel,
  windowTabState,
  type CardDef,
  type SpendRow,
} from "./hero-metrics";
import { platformOf, type FrontierRunwayModel, type MetricId } from "./runway";
import type { PlanStore } from "./plans";
import { asObject as obj, type JsonObject as Json } from "../limits/policy/json";

export interface FrontierIdentity {
  status?: string | null;
  source?: string | null;
  model?: string | null;
  provider?: string | null;
}

export interface FrontierCockpitProps {
  appMode: string;
  stats: unknown;
  plans: PlanStore;
  models: {
    cards: FrontierRunwayModel;
    forProvider(provider: string): FrontierRunwayModel;
  };
  metricIds: MetricId[];
  setMetricIds(ids: MetricId[]): void;
  slots: number;
  setSlots(n: number): void;
  ping: boolean;
  setPing(on: boolean): void;
  spotlight: Array<string | null>;
  setSpotlight(list: Array<string | null>): void;
  setPreferredWindow(provider: string, key: string): void;
  focus: string | null;
  setFocus(provider: string | null): void;
  target: string | null;
  setTarget(provider: string | null): void;
  identity: FrontierIdentity | null;
  lastModels: Record<string, { id: string; at: string }>;
  scopeActivity: string;
  motion: boolean;
  onOpenPlan(provider: string): void;
  onDrillIn(target: Json): void;
}

const PULSE_MS = 2500;

function cardDef(id: MetricId, model: FrontierRunwayModel): CardDef {
  const def = FRONTIER_CARDS.find((c) => c.id === id) as CardDef;
  const meta = model.meta[id];
  return { ...def, sub: meta?.sub ?? def.sub, source: meta?.source ?? def.source };
}

// The spotlight costs as bars; a zero cost is drawn transparent.
function SpendBars({ rows }: { rows: SpendRow[] }) {
  const top = Math.max(...rows.map((r) => r.cost), 0) || 1;
  const width = 100 / rows.length;
  return (
    <svg class="frontier-spend-bars" viewBox="0 0 100 40" preserveAspectRatio="none" width="100%" height="60" role="img" aria-label="Cost">
      {rows.map((r, i) => {
        const h = (r.cost / top) * 36;
        return (
          <rect
            key={r.provider}
            x={i * width + width * 0.2}
            y={40 - h}
            width={width * 0.6}
            height={Math.max(h, 0.5)}
            fill={r.cost > 0 ? providerDisplay(r.provider).color : "transparent"}
          >
            <title>{`Cost: ${r.costText}`}</title>
          </rect>
        );
      })}
    </svg>
  );
}

export function FrontierCockpit(props: FrontierCockpitProps) {
  const { appMode, stats, models } = props;
  const showcase = appMode === "showcase";
  const shown = props.metricIds.slice(0, props.slots);
  const allIds = FRONTIER_CARDS.map((c) => c.id);
  const addable = nextToAdd(shown, allIds, props.slots);
  const detail = obj(stats).available === false && typeof obj(stats).detail === "string" ? (obj(stats).detail as string) : null;

  // Ping: the header dot and a card dot glow when newer activity arrives,
  // from the paint that shows the activity (a layout effect) to a paced frame.
  const [pulse, setPulse] = useState<{ color: string; provider: string | null } | null>(null);
  const seen = useRef<{ scope: string; providers: Record<string, string> } | null>(null);
  const providerActivity = (p: string) => {
    const v = obj(obj(obj(stats).providers)[p]).last_activity;
    return typeof v === "string" ? v : "";
  };
  const activityKey = JSON.stringify([props.scopeActivity, props.spotlight.map((p) => (p ? providerActivity(p) : ""))]);
  useLayoutEffect(() => {
    const now = {
      scope: props.scopeActivity,
      providers: Object.fromEntries(props.spotlight.filter((p): p is string => !!p).map((p) => [p, providerActivity(p)])),
    };
    const before = seen.current;
    seen.current = now;
    if (!before || !props.ping) return undefined;
    const grew = Object.entries(now.providers).find(([p, at]) => at !== "" && at > (before.providers[p] ?? ""));
    if (!grew && !(now.scope !== "" && now.scope > before.scope)) return undefined;
    setPulse({ provider: grew ? grew[0] : null, color: grew ? providerDisplay(grew[0]).color : "#00FF88" });
    return setPacedTimeout(() => setPulse(null), PULSE_MS);
  }, [activityKey, props.ping]);
  const pulsing = pulse !== null && props.motion;
  const raised = usePacedPulse(pulsing);
  const dotClass = (glows: boolean) => `hero-dot${glows && pulsing ? " pulsing" : ""}${glows && raised ? " raised" : ""}`;

  const [picker, setPicker] = useState<number | null>(null);
  const footer = hostsFooter();
  const comparison = spendComparison(
    stats,
    props.spotlight.filter((p): p is string => !!p),
  );
  const targetModels = props.target
    ? Object.entries(obj(obj(obj(obj(stats).providers)[props.target]).models))
        .map(([id, v]) => ({
          id,
          cost: numericOr(obj(v).cost, 0),
          tokens: numericOr(obj(v).tokens, 0),
          requests: numericOr(obj(v).requests, 0),
        }))
        .sort((a, b) => b.cost - a.cost)
    : [];
  const topCost = Math.max(targetModels[0]?.cost ?? 0, 1);

  const modelLine = (provider: string): string | null => {
    const id = props.identity;
    if (id && id.status === "active" && id.source === "frontier" && id.model && id.provider === provider) return `IN USE: ${modelLabel(id.model)}`;
    const best = bestObservedModel(stats, provider);
    const remembered = props.lastModels[provider];
    if (remembered && (!best || remembered.at >= best.lastActivity)) return `LAST SEEN: ${modelLabel(remembered.id)}`;
    return best ? `LAST SEEN: ${modelLabel(best.id)}` : null;
  };

  return (
    <section class="hero-panel frontier-cockpit" data-testid="frontier-cockpit">
      <header class="hero-head">
        <span class={dotClass(true)} style={{ background: pulse?.color ?? "#00FF88" }} />
        <h3>FRONTIER COCKPIT</h3>
        <span class="hero-badge">[DOM] BROWSER TELEMETRY</span>
        <span class="hero-slots">
          {[3, 4, 5].map((n) => (
            <button
              key={n}
              type="button"
              class={n === props.slots ? "active" : ""}
              onClick={() => {
                props.setSlots(n);
                if (props.metricIds.length > n) props.setMetricIds(props.metricIds.slice(0, n));
              }}
            >
              {n}
            </button>
          ))}
          {addable ? (
            <button type="button" onClick={() => props.setMetricIds([...shown, addable])}>
              + ADD
            </button>
          ) : null}
          <button type="button" class="hero-ping" onClick={() => props.setPing(!props.ping)}>
            {props.ping ? "◉ PING" : "○ PING"}
          </button>
        </span>
      </header>
      {detail ? <p class="frontier-detail">{detail}</p> : null}

      <div class="spotlight-row">
        {props.spotlight.map((provider, slot) => {
          if (!provider) {
            const free = Object.keys(PROVIDER_REGISTRY).filter((k) => !props.spotlight.includes(k));
            return (
              <div key={`empty-${slot}`} class="spotlight-card empty">
                <button type="button" onClick={() => setPicker(picker === slot ? null : slot)}>
                  + ADD PROVIDER
                </button>
                {picker === slot ? (
                  <div class="spotlight-picker">
                    {free.map((k) => (
                      <button
                        key={k}
                        type="button"
                        onClick={() => {
                          const next = [...props.spotlight];
                          next[slot] = k;
                          props.setSpotlight(next);
                          setPicker(null);
                        }}
                      >
                        {providerDisplay(k).name}
                      </button>
                    ))}
                  </div>
                ) : null}
              </div>
            );
          }
          const d = providerDisplay(provider);
          const model = models.forProvider(provider);
          const summary = model.model.summaryWindow;
          const chip = planChip(props.plans[provider]);
          const platform = platformOf(provider);
          const usedTokens = summary.tokensUsed ?? numericOr(obj(obj(obj(stats).providers)[provider]).tokens, 0);
          const line = modelLine(provider);
          const glowing = pulse?.provider === provider;
          return (
            <div
              key={provider}
              class={`spotlight-card${props.focus === provider ? " focused" : ""}`}
              data-provider={provider}
              style={{ borderColor: `${d.color}66` }}
              onClick={() => {
                const metric = `${platform?.platform ?? provider}_tokens` as MetricId;
                const def = FRONTIER_CARDS.find((c) => c.id === metric);
                props.onDrillIn({ type: "frontier", metric, ...(def ? { def: cardDef(metric, model) } : {}), value: usedTokens });
              }}
            >
              <div class="spotlight-head">
                <span class={dotClass(glowing)} style={{ background: glowing ? d.color : `${d.color}88` }} />
                <span class="spotlight-icon" style={{ background: d.color }}>
                  {d.icon}
                </span>
                <strong>{d.name}</strong>
                {showcase ? (
                  <button type="button" disabled title="Showcase plans are read-only" onClick={(e) => e.stopPropagation()}>
                    PLAN 🔒
                  </button>
                ) : (
                  <button
                    type="button"
                    title="Configure provider plan"
                    onClick={(e) => {
                      e.stopPropagation();
                      props.onOpenPlan(provider);
                    }}
                  >
                    PLAN ⚙
                  </button>
                )}
                <button
                  type="button"
                  title="Remove from spotlight"
                  onClick={(e) => {
                    e.stopPropagation();
                    const next = [...props.spotlight];
                    next[slot] = null;
                    props.setSpotlight(next);
                  }}
                >
                  ×
                </button>
              </div>
              {line ? <div class="spotlight-model">{line}</div> : null}
              <div class="spotlight-usage">
                <small>{summary.label || "CYCLE USAGE"}</small>
                <b>{`${formatCompactDecimal(usedTokens)} tks`}</b>
              </div>
              <div class="window-tabs" role="tablist">
                {model.model.windows.map((w) => (
                  <span
                    key={w.key}
                    role="tab"
                    tabIndex={0}
                    aria-selected={w.key === summary.key}
                    class={`window-tab${w.key === summary.key ? " active" : ""}`}
                    onClick={(e) => {
                      e.stopPropagation();
                      props.setPreferredWindow(provider, w.key);
                    }}
                    onKeyDown={(e) => {
                      if (e.key !== "Enter" && e.key !== " ") return;
                      e.preventDefault();
                      e.stopPropagation();
                      props.setPreferredWindow(provider, w.key);
                    }}
                  >
                    <b>{windowTabLabel(w)}</b>
                    <span>{w.tokensUsed === null ? "—" : `${formatCompactDecimal(w.tokensUsed)} tks`}</span>
                    <small>{windowTabState(w)}</small>
                  </span>
                ))}
              </div>
              <div class="spotlight-foot">
                <span class="plan-chip" style={{ color: chip.color, borderColor: `${chip.color}66` }}>
                  {chip.text}
                </span>
                <button
                  type="button"
                  title="Model breakdown"
                  onClick={(e) => {
                    e.stopPropagation();
                    props.setTarget(props.target === provider ? null : provider);
                  }}
                >
                  ▾
                </button>
                <button
                  type="button"
                  title={props.focus === provider ? "Return to combined metrics" : `Show only ${d.name} metrics`}
                  onClick={(e) => {
                    e.stopPropagation();
                    props.setFocus(props.focus === provider ? null : provider);
                  }}
                >
                  {props.focus === provider ? "COMBINED" : "FOCUS"}
                </button>
              </div>
            </div>
          );
        })}
      </div>

      <div class="frontier-cards">
        {shown.map((id) => {
          const def = cardDef(id, models.cards);
          const value = models.cards.metrics[id];
          const approx = value !== "—" && id !== "turns" && id !== "refresh_remain";
          return (
            <div
              key={id}
              class="frontier-card"
              data-card={id}
              role="button"
              tabIndex={0}
              title={def.source}
              style={{ borderColor: `${def.color}55` }}
              onClick={() => props.onDrillIn({ type: "frontier", metric: id, def, value })}
            >
              <span class="frontier-card-icon" style={{ color: def.color }}>
                {def.icon}
              </span>
              <span class="frontier-card-label">{def.label}</span>
              <strong class="frontier-card-value" style={{ color: def.color }}>
                {approx ? `~${value}` : value}
              </strong>
              <small>{def.sub}</small>
              {shown.length > 3 ? (
                <button
                  type="button"
                  class="hero-remove"
                  title={`Remove ${def.label}`}
                  onClick={(e) => {
                    e.stopPropagation();
                    props.setMetricIds(props.metricIds.filter((m) => m !== id));
                  }}
                >
                  ×
                </button>
              ) : null}
            </div>
          );
        })}
      </div>

      {props.target ? (
        <div class="frontier-breakdown">
          <h4>MODEL BREAKDOWN</h4>
          {targetModels.length === 0 ? (
            <p>No model attribution data</p>
          ) : (
            targetModels.map((m) => (
              <div key={m.id} class="breakdown-row">
                <span>{m.id}</span>
                <span>${m.cost.toFixed(3)}</span>
                <i style={{ width: `${(m.cost / topCost) * 100}%`, background: providerDisplay(props.target as string).color }} />
                <small>{`${formatCompactDecimal(m.tokens)} tokens · ${m.requests} req`}</small>
              </div>
            ))
          )}
        </div>
      ) : null}

      <div class="frontier-spend">
        <h4>SPOTLIGHT SPEND COMPARISON</h4>
        {!comparison ? (
          <p>No localized spend data</p>
        ) : (
          comparison.map((row) => (
            <div key={row.provider} class="breakdown-row">
              <span>
                {row.name}
                {row.provider === props.target ? <em> TARGET</em> : null}
              </span>
              <span>{row.costText}</span>
              <span>{row.shareText}</span>
              {row.barWidth !== null ? (
                <i style={{ width: `${row.barWidth}%`, background: providerDisplay(row.provider).color }} />
              ) : row.marker ? (
                <i class="marker" title={`${row.name}: ${row.costText} nonzero spend`} style={{ background: providerDisplay(row.provider).color }} />
              ) : null}
            </div>
          ))
        )}
      </div>

      {comparison ? <SpendBars rows={comparison} /> : null}

      <footer class="frontier-foot">
        <span title={footer.title}>{footer.text}</span>
        <span>~ TOKEN COUNTS ARE BROWSER ESTIMATES · NOT PROVIDER BILLING</span>
        {showcase ? <span>SHOWCASE PLANS READ-ONLY</span> : null}
      </footer>
    </section>
  );
}
