// The Analysis view: providers compared over a time range, with summary
// cards, a chart, a comparison matrix and CSV or JSON export. Live shows
// measured telemetry only and says when the chosen range was not applied.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { useAssistantProjectScope } from "../../../modules/assistant-project-scope/index";
import { useCockpitProjectScope } from "../../../modules/useCockpitProjectScope/index";
import { resolveDemoScenario, seedDemoProviders } from "../../../modules/useCockpitProjectScope/index";
import { getUsageSeries, SERVICE } from "../../../runtime/index";
import { createPollGate, downloadText, PROVIDER_REGISTRY, useProviderStore, type ViewSlices } from "../../shared";
import { CustomPicker } from "./CustomPicker";
import { appliedRange, type RangeDraft } from "./custom-range";
import { NEON_MODES, NeonChart, RadarChart, StandardChart, type ChartSeries } from "./Chart";
import { buildCsv, buildJson, customPeriodText, DEFAULT_EXPORT_OPTIONS, exportFileName, type ExportOptions } from "./exports";
import {
  type AppliedRange,
  isHourly,
  liveNowSeries,
  METRICS,
  type MetricId,
  RANGES,
  type RangeId,
  rangeHours,
  scenarioProfiles,
  type Series,
  seriesRequest,
  syntheticSeries,
  windowedSeries,
} from "./series";
import { EVALUATE_CSS } from "./styles";
import { formatMetric, matrixCellText, metricSummary, shownTrend, totalTruth, truthText } from "./truth";
import { isObject, isFiniteNumber } from "../../../runtime/json";

const NOT_APPLIED_FAILED =
  "RANGE NOT APPLIED — the windowed Live aggregate could not be loaded, so these are cumulative totals since capture began. Re-select a range to retry.";
const NOT_APPLIED = "RANGE NOT APPLIED — Live Analysis shows cumulative monitored spend since capture began. The selected time range is not applied to it.";
const EXPORT_LABELS: [keyof ExportOptions, string][] = [
  ["totals", "Include Totals Row"],
  ["weekly", "Weekly Aggregation"],
  ["monthly", "Monthly Aggregation"],
  ["minutes", "Minute-by-Minute Data"],
  ["latency", "Include Latency Columns"],
  ["burnRate", "Include Burn Rate"],
  ["splitByProvider", "Split Pages by Provider"],
];

const pad2 = (n: number) => String(n).padStart(2, "0");
const dateInput = (d: Date) => `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())}`;
const nameOf = (id: string) => PROVIDER_REGISTRY[id]?.name ?? id;
const colorOf = (id: string) => PROVIDER_REGISTRY[id]?.color ?? "#818CF8";

type Fetched = { state: "idle" | "loading" | "failed" } | { state: "done"; series: Series | null };

export default function EvaluateHub({ data, selection }: Partial<Pick<ViewSlices, "data" | "selection">>) {
  const project = useAssistantProjectScope();
  const { scope } = useCockpitProjectScope();
  const store = useProviderStore();
  const appMode = data?.appMode ?? "showcase";
  const live = appMode === "live";
  const registry = useMemo(() => Object.keys(PROVIDER_REGISTRY), []);
  const state = store?.snapshot.state;
  const activeProviders = (state?.activeProviders ?? registry).filter((p) => registry.includes(p));
  const projects = (state?.projects ?? {}) as Record<string, { color?: string; active?: boolean; providers?: unknown; provider?: string }>;
  const projectProviders = (name: string) => {
    const p = projects[name];
    const list = [...(typeof p?.provider === "string" ? [p.provider] : []), ...(isObject(p?.providers) ? Object.keys(p.providers) : [])];
    return [...new Set(list)];
  };
  const preselect = selection?.analysisPreselect ?? null;
  const opened = useRef(Date.now()).current;
  const [selected, setSelected] = useState<string[]>(() =>
    preselect && activeProviders.includes(preselect) ? [preselect, ...activeProviders.filter((p) => p !== preselect)] : activeProviders,
  );
  const [projectSel, setProjectSel] = useState("ALL");
  const [aggregate, setAggregate] = useState(true);
  const [metric, setMetric] = useState<MetricId>("spend");
  const [range, setRange] = useState<RangeId>("7d");
  const weekAgo = new Date(opened - 7 * 86_400_000);
  const [draft, setDraft] = useState<RangeDraft>({
    startDate: dateInput(weekAgo),
    startHour: weekAgo.getHours(),
    endDate: dateInput(new Date(opened)),
    endHour: new Date(opened).getHours(),
  });
  const [applied, setApplied] = useState<AppliedRange>({ start: opened - 7 * 86_400_000, end: opened });
  const [pickerOpen, setPickerOpen] = useState(false);
  const [neon, setNeon] = useState(true);
  const [neonMode, setNeonMode] = useState("3d-bar");
  const [chartType, setChartType] = useState("area");
  const [exportOpen, setExportOpen] = useState(false);
  const [options, setOptions] = useState<ExportOptions>({ ...DEFAULT_EXPORT_OPTIONS });
  const [fetched, setFetched] = useState<Fetched>({ state: "idle" });
  const [retry, setRetry] = useState(0);
  const order = useRef(createPollGate());
  const custom = range === "custom" ? applied : null;
  const request = seriesRequest(range, custom, opened);

  useEffect(() => {
    if (!live) return;
    const ticket = order.current.begin();
    setFetched({ state: "loading" });
    const q = new URLSearchParams({ start: request.start, end: request.end, granularity: request.granularity, source: "live" });
    let closed = false;
    void getUsageSeries(SERVICE, q).then((answer) => {
      if (closed || !order.current.accept(ticket)) return;
      setFetched(answer.ok ? { state: "done", series: windowedSeries(answer.value, request, registry) } : { state: "failed" });
    });
    return () => {
      closed = true;
    };
  }, [live, request.start, request.end, request.granularity, retry]);

  const hours = rangeHours(range, custom);
  // What the demo series reads of the projects: their names and providers,
  // not their spend, which the demo moves on every step.
  const projectList = Object.keys(projects).map((name) => ({ name, providers: projectProviders(name) }));
  const projectShape = JSON.stringify(projectList);
  const series: Series = useMemo(() => {
    if (live) {
      const windowed = fetched.state === "done" ? fetched.series : null;
      return windowed ?? liveNowSeries(data?.records?.stats, registry, Date.now());
    }
    const scenario = resolveDemoScenario(
      appMode === "sandbox" ? (data?.sandboxState ?? {}) : { preset_id: "showcase_baseline" },
      appMode === "sandbox" ? "sandbox" : "showcase",
    );
    const seeds = seedDemoProviders(scenario);
    const providers = seeds.length ? seeds.map((s) => s.provider) : registry;
    const built = syntheticSeries({
      hours,
      end: custom ? custom.end : opened,
      providers,
      registry,
      profiles: scenarioProfiles(seeds, scenario.total_tpm > 0 ? scenario.total_tpm : null),
      projects: projectList,
    });
    return built;
    // Live follows its answers; the demo modes build the same series until
    // the range, the scenario or the projects change, however often the
    // window redraws.
  }, [
    live,
    live ? fetched : null,
    live ? data?.records?.stats : null,
    appMode,
    appMode === "sandbox" ? data?.sandboxState : null,
    hours,
    custom?.start,
    custom?.end,
    projectShape,
  ]);
  const rangeAware = series.rangeTruth.rangeAware;
  const failed = live && fetched.state === "failed";
  const disclosure = live && !rangeAware ? (failed ? NOT_APPLIED_FAILED : NOT_APPLIED) : null;
  const available = (m: MetricId) => !live || series.metricAvailability[m].available;
  const shownProviders = selected.filter((p) => registry.includes(p));
  const shownKey = shownProviders.join(",");

  const selectAllProjects = () => {
    setProjectSel("ALL");
    setAggregate(true);
    const used = new Set(Object.keys(projects).flatMap(projectProviders));
    setSelected(activeProviders.filter((p) => used.has(p)));
  };
  const selectProject = (name: string) => {
    setProjectSel(name);
    setAggregate(false);
    setSelected(projectProviders(name).filter((p) => activeProviders.includes(p)));
  };
  const pill = (p: string) => {
    if (projectSel !== "ALL") {
      setProjectSel("ALL");
      setSelected([p]);
      return;
    }
    setAggregate(false);
    setSelected(selected.includes(p) ? selected.filter((x) => x !== p) : [...selected, p]);
  };

  const chartSeries: ChartSeries[] = useMemo(
    () =>
      projectSel === "ALL"
        ? shownProviders.map((p) => ({
            key: `${p}_${metric}_avg`,
            name: `${nameOf(p)} (AVG) ${METRICS.find((m) => m.id === metric)?.label}`,
            color: colorOf(p),
            dashed: false,
          }))
        : [
            {
              key: `proj_${projectSel}_${metric}`,
              name: `${projectSel} ${METRICS.find((m) => m.id === metric)?.label}`,
              color: projects[projectSel]?.color ?? "#818CF8",
              dashed: false,
            },
          ],
    [projectSel, shownKey, metric, projects[projectSel]?.color],
  );
  const neonProviders = useMemo(() => shownProviders.map((p) => ({ id: p, name: nameOf(p), color: colorOf(p) })), [shownKey]);
  const metricLabel = METRICS.find((m) => m.id === metric)?.label ?? metric;

  const period = range === "custom" ? customPeriodText(new Date(applied.start), new Date(applied.end)) : range;
  const exportInput = (s: Series) => ({
    series: s,
    providers: shownProviders.map((p) => ({ id: p, name: nameOf(p) })),
    metrics: METRICS.map((m) => m.id),
    period,
    rangeApplied: !live || rangeAware,
    rangeScope: live ? series.rangeTruth.scope : "local_dataset",
    rangeDisclosure: disclosure,
    generated: new Date(),
  });
  const csv = () => {
    const s =
      options.minutes && !live
        ? syntheticSeries({ hours, end: custom ? custom.end : opened, providers: registry, registry, profiles: {}, projects: [], minuteSteps: true })
        : series;
    downloadText(buildCsv(exportInput(s), options), exportFileName(new Date(), "csv"), "text/csv");
  };
  const json = () => downloadText(buildJson(exportInput(series)), exportFileName(new Date(), "json"), "application/json");

  const summary = metricSummary(series, metric);
  const trend = shownTrend(summary);
  const cardSub = (() => {
    if (live && !available(metric)) return "insufficient live provider evidence";
    if (summary.state === "PARTIAL") return "known subtotal — an unknown remainder is not included";
    if (summary.state === "VERIFIED_ZERO") return "measured: no matching traffic in this range";
    const avg = summary.avg === null ? "unknown" : formatMetric(metric, summary.avg);
    return metric === "spend" ? `avg ${avg} / interval` : `avg ${avg} / period`;
  })();

  return (
    <div class="evaluate-view" data-project={project ?? ""} data-scope={scope.mode} data-mode={appMode}>
      <style>{EVALUATE_CSS}</style>
      <h2 class="ev-title">EVALUATE</h2>
      {!live ? <div class="ev-label">{appMode === "sandbox" ? "Sandbox simulated" : "Showcase simulated"}</div> : null}
      <div class="ev-block">
        <div class="ev-label">PROJECT SCOPE</div>
        <div class="ev-row">
          <button type="button" class={`ev-btn${projectSel === "ALL" ? " on" : ""}`} onClick={selectAllProjects}>
            ALL PROJECTS
          </button>
          {aggregate ? <span class="ev-badge">AGGREGATED AVERAGE</span> : null}
          {Object.keys(projects).map((name) => (
            <button key={name} type="button" class={`ev-btn${projectSel === name ? " on" : ""}`} onClick={() => selectProject(name)}>
              {projects[name]?.active === false ? <span style={{ color: "#EF4444" }}>● </span> : null}
              {name}
            </button>
          ))}
        </div>
        <div class="ev-label">{`PROVIDERS${projectSel !== "ALL" ? " (Project Mode — Click to Escape)" : ""}`}</div>
        <div class="ev-row">
          {registry
            .filter((p) => activeProviders.includes(p) || selected.includes(p))
            .map((p) => (
              <button
                key={p}
                type="button"
                class={`ev-btn${selected.includes(p) ? " on" : ""}`}
                style={{ borderColor: selected.includes(p) ? colorOf(p) : undefined }}
                onClick={() => pill(p)}
                data-provider={p}
              >
                {nameOf(p)}
              </button>
            ))}
          {projectSel === "ALL" ? (
            <button type="button" class="ev-btn" onClick={() => setSelected(activeProviders)}>
              SELECT ALL
            </button>
          ) : null}
        </div>
        <div class="ev-label">METRICS</div>
        <div class="ev-row">
          {METRICS.map((m) => (
            <button
              key={m.id}
              type="button"
              class={`ev-btn${metric === m.id ? " on" : ""}`}
              style={{ borderColor: metric === m.id ? m.color : undefined }}
              onClick={() => setMetric(m.id)}
              data-metric={m.id}
            >
              {m.label}
            </button>
          ))}
        </div>
        <div class="ev-label">TIME RANGE</div>
        <div class="ev-row">
          {RANGES.map((r) => (
            <button
              key={r.id}
              type="button"
              class={`ev-btn${range === r.id ? " on" : ""}`}
              disabled={!!disclosure && !failed}
              data-range={r.id}
              onClick={() => {
                if (r.id === "custom") setPickerOpen(true);
                else {
                  setRange(r.id);
                  // Re-selecting a range after a failure asks again.
                  if (failed) setRetry(retry + 1);
                }
              }}
            >
              {r.label}
            </button>
          ))}
        </div>
        {disclosure ? (
          <div class="ev-note" data-range-note>
            {disclosure}
          </div>
        ) : null}
        {pickerOpen ? (
          <CustomPicker
            initial={draft}
            onApply={(d) => {
              setDraft(d);
              setApplied(appliedRange(d));
              setRange("custom");
              setPickerOpen(false);
            }}
          />
        ) : null}
      </div>
      <div class="ev-cards">
        <div class="ev-card" data-card={metric}>
          <span class="ev-label">{metricLabel}</span>
          <b data-card-value>{truthText(metric, summary, available(metric))}</b>
          <small>{cardSub}</small>
          {trend !== null ? (
            <small class={trend >= 0 ? "ev-up" : "ev-down"} data-trend>
              {` ${trend >= 0 ? "▲" : "▼"} ${Math.abs(trend).toFixed(1)}%`}
            </small>
          ) : null}
        </div>
        <div class="ev-card" data-card="interval">
          <span class="ev-label">INTERVAL</span>
          <b>{series.rows.length}</b>
          <small>{`${isHourly(hours) ? "hourly" : "daily"} granularity`}</small>
        </div>
        <div class="ev-card">
          <span class="ev-label">PROVIDERS ACTIVE</span>
          <b>{`${shownProviders.length}/${activeProviders.length}`}</b>
          <small>comparative analysis</small>
        </div>
      </div>
      <div class="ev-chart">
        <div class="ev-row" style={{ justifyContent: "space-between" }}>
          <span class="ev-label">{neon ? "NEON CHART ENGINE" : "COMPARATIVE ANALYSIS"}</span>
          <button type="button" class="ev-btn" onClick={() => setNeon(!neon)}>
            {neon ? "◉ CORE ONLINE" : "○ MANUAL MODE"}
          </button>
        </div>
        <div class="ev-row">
          {neon
            ? NEON_MODES.map((m) => (
                <button key={m.id} type="button" class={`ev-btn${neonMode === m.id ? " on" : ""}`} onClick={() => setNeonMode(m.id)}>
                  {m.label}
                </button>
              ))
            : ["Area", "Bar", "Line", "Radar"].map((t) => (
                <button key={t} type="button" class={`ev-btn${chartType === t.toLowerCase() ? " on" : ""}`} onClick={() => setChartType(t.toLowerCase())}>
                  {t}
                </button>
              ))}
        </div>
        {!available(metric) ? (
          <div class="ev-unavailable">{`LIVE ${metricLabel} UNAVAILABLE · INSUFFICIENT GROUNDED PROVIDER EVIDENCE`}</div>
        ) : neon ? (
          <NeonChart mode={neonMode} rows={series.rows} providers={neonProviders} metric={metric} />
        ) : chartType === "radar" ? (
          <RadarChart rows={series.rows} providers={neonProviders} registry={registry} />
        ) : (
          <StandardChart rows={series.rows} series={chartSeries} type={chartType} metric={metric} />
        )}
        <div class="ev-row">
          {chartSeries.map((s) => (
            <span key={s.key} class="ev-label" style={{ color: s.color }}>
              {s.name}
            </span>
          ))}
        </div>
      </div>
      <div class="ev-block ev-matrix">
        <div class="ev-label">PROVIDER COMPARISON MATRIX</div>
        <table>
          <thead>
            <tr>
              <th>METRIC</th>
              {shownProviders.map((p) => (
                <th key={p} style={{ color: colorOf(p) }}>
                  {nameOf(p)}
                </th>
              ))}
              <th>TOTAL</th>
            </tr>
          </thead>
          <tbody>
            <tr data-matrix-row={metric}>
              <td>{metricLabel}</td>
              {shownProviders.map((p) => {
                const cell = matrixCellText(series, p, metric, available(metric));
                return (
                  <td key={p} class={cell.dim ? "dim" : ""} data-cell={p}>
                    {cell.text}
                  </td>
                );
              })}
              <td data-cell="total">{truthText(metric, totalTruth(series, metric), available(metric))}</td>
            </tr>
            <tr>
              <td>LATENCY (avg)</td>
              {shownProviders.map((p) => {
                const values = series.rows.map((r) => r[`${p}_latency`]).filter(isFiniteNumber);
                return (
                  <td key={p} class={values.length ? "" : "dim"}>
                    {!available("latency") || values.length === 0 ? "UNAVAILABLE" : `${Math.round(values.reduce((a, b) => a + b, 0) / values.length)}ms`}
                  </td>
                );
              })}
              <td>—</td>
            </tr>
          </tbody>
        </table>
      </div>
      <div class="ev-block">
        <div class="ev-row">
          <button type="button" class="ev-btn" onClick={() => setExportOpen(!exportOpen)}>
            ⚙ EXPORT OPTIONS
          </button>
          <button type="button" class="ev-btn" onClick={csv} data-export="csv">
            📊 CSV
          </button>
          <button type="button" class="ev-btn" onClick={json} data-export="json">
            JSON
          </button>
        </div>
        {exportOpen ? (
          <div class="ev-options">
            {EXPORT_LABELS.map(([k, label]) => (
              <label key={k}>
                <input type="checkbox" checked={options[k]} onChange={() => setOptions({ ...options, [k]: !options[k] })} /> {label}
              </label>
            ))}
          </div>
        ) : null}
      </div>
    </div>
  );
}
