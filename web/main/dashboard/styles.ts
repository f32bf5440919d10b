// The Dashboard's style sheet (hero, plan editor, budget panel, provider
// cards, drill-down). Decorative motion stops for reduced motion and while
// the page is hidden. Where the views paint on the CPU the activity dots'
// pulse steps on the paced grid (usePacedPulse) instead of animating.
import { CPU_PAINTED_ROOT } from "../../runtime/index";

// The plan editor's rules, shared by every view that opens the editor.
export const PLAN_EDITOR_STYLES = `
.plan-editor-backdrop{position:fixed;inset:0;background:rgba(0,0,0,.6);backdrop-filter:blur(6px);display:flex;align-items:center;justify-content:center;z-index:80}
.plan-editor{width:500px;max-width:94vw;max-height:92vh;overflow:auto;background:var(--violet-l08b);border:1px solid var(--violet-l28);border-radius:14px;padding:16px;display:grid;gap:12px}
.plan-editor header,.plan-editor footer{display:flex;justify-content:space-between;align-items:flex-start;gap:8px}
.plan-editor h3{margin:0;font:800 14px var(--vexa-font-mono);letter-spacing:.14em}
.plan-editor small{color:var(--gray-400);font-size:11px}
.plan-editor button{background:var(--violet-l09);border:1px solid var(--violet-l22b);color:var(--gray-200);border-radius:8px;padding:6px 10px;font:700 11px var(--vexa-font-mono);cursor:pointer}
.plan-editor button:disabled{opacity:.45;cursor:not-allowed}
.plan-confirm{background:var(--violet-900)!important;border-color:var(--violet-400)!important}
.plan-current{display:grid;gap:2px;border:1px solid var(--amber-400-a66);border-radius:8px;padding:8px;font:700 11px var(--vexa-font-mono);color:var(--amber-400)}
.plan-step{font:800 11px var(--vexa-font-mono);letter-spacing:.12em;color:var(--violet-300);margin:6px 0}
.plan-step b{display:inline-flex;width:18px;height:18px;border-radius:50%;background:var(--violet-l22);align-items:center;justify-content:center;margin-right:6px}
.plan-options,.plan-presets{display:grid;grid-template-columns:repeat(auto-fill,minmax(140px,1fr));gap:6px}
.plan-presets button{display:grid;gap:2px;text-align:left}
.plan-presets button.selected{border-color:var(--violet-400);background:var(--violet-l22)}
.plan-presets em{font-size:9px;color:var(--emerald-300);font-style:normal}
.plan-provider{display:flex;gap:10px;align-items:center;font:700 11px var(--vexa-font-mono)}
.plan-field{display:grid;gap:4px;font:700 11px var(--vexa-font-mono);margin-top:8px}
.plan-field input{background:var(--violet-l04);border:1px solid var(--violet-l28);border-radius:6px;color:var(--white);padding:4px 8px;width:140px}
.plan-price-error{color:var(--red-300)}
`;

export const DASHBOARD_STYLES = `${PLAN_EDITOR_STYLES}
.vexa-dashboard{display:grid;gap:14px}
.hero-metrics{display:grid;grid-template-columns:minmax(0,1fr) minmax(0,1.15fr);gap:14px}
.hero-metrics.detached{display:block;background:transparent}
@media (max-width:1100px){.hero-metrics{grid-template-columns:1fr}}
.hero-panel{background:rgba(20,14,38,.72);border:1px solid var(--violet-l20b);border-radius:14px;padding:14px;min-width:0}
.hero-head{display:flex;align-items:center;gap:8px;flex-wrap:wrap;margin-bottom:8px}
.hero-head h3{margin:0;font:800 13px var(--vexa-font-mono);letter-spacing:.14em}
.hero-badge{font:700 10px var(--vexa-font-mono);color:var(--emerald-200);border:1px solid var(--green-l27);border-radius:999px;padding:2px 8px}
.hero-slots{margin-left:auto;display:flex;gap:4px}
.hero-slots button,.hero-scope button,.spotlight-card button,.frontier-card .hero-remove,.hero-remove{background:var(--violet-l09);border:1px solid var(--violet-l22b);color:var(--violet-300);border-radius:6px;padding:2px 7px;font:700 10px var(--vexa-font-mono);cursor:pointer}
.hero-slots button.active,.hero-scope button.active{background:var(--violet-l22);color:var(--white);border-color:var(--violet-400)}
.hero-scope{display:flex;flex-wrap:wrap;gap:4px;margin-bottom:6px}
.hero-scope button.faded{opacity:.45}
.hero-gauges{display:flex;flex-wrap:wrap;justify-content:center;gap:8px}
.hero-gauge{position:relative;display:flex;flex-direction:column;align-items:center;cursor:pointer;padding:4px;border-radius:10px}
.hero-gauge:hover{background:var(--white-a08)}
.hero-gauge-centre{font:800 17px var(--vexa-font-mono)}
.hero-gauge-label{font:800 11px var(--vexa-font-mono);letter-spacing:.1em;margin-top:-8px}
.hero-gauge-sub,.hero-gauge-legend{font-size:10px;color:var(--gray-400)}
.hero-chip{margin-top:3px;border:1px solid;border-radius:999px;padding:0 7px;font:700 10px var(--vexa-font-mono)}
.hero-gauge .hero-remove{margin-top:4px}
.hero-source{display:flex;gap:8px;align-items:baseline;flex-wrap:wrap;margin-top:8px;font:600 10px var(--vexa-font-mono);color:var(--gray-400)}
.hero-source b{color:var(--emerald-300)}
.hero-dot{width:8px;height:8px;border-radius:50%;display:inline-block}
.hero-dot.pulsing{animation:hero-ping .5s ease-in-out 5}
@keyframes hero-ping{50%{transform:scale(1.8);opacity:.4}}
${CPU_PAINTED_ROOT} .hero-dot.pulsing{animation:none}
.hero-dot.raised{transform:scale(1.8);opacity:.4}
.frontier-detail{margin:0 0 8px;font-size:11px;color:var(--amber-300)}
.spotlight-row{display:grid;grid-template-columns:repeat(auto-fit,minmax(190px,1fr));gap:8px}
.spotlight-card{position:relative;overflow:hidden;border:1px solid var(--violet-l20b);border-radius:10px;padding:8px;background:var(--violet-l08b);cursor:pointer;display:grid;gap:5px;min-width:0}
.spotlight-card.focused{box-shadow:0 0 0 1px var(--violet-400)}
.spotlight-card.empty{align-content:center;justify-items:center;cursor:default}
.spotlight-picker{display:flex;flex-wrap:wrap;gap:4px}
.spotlight-head{display:flex;flex-wrap:wrap;align-items:center;gap:5px}
.spotlight-head strong{flex:1 1 auto;font-size:12px;white-space:nowrap}
.spotlight-icon{width:18px;height:18px;border-radius:5px;display:inline-flex;align-items:center;justify-content:center;font:800 10px var(--vexa-font-mono);color:var(--violet-l06)}
.spotlight-model{font:600 10px var(--vexa-font-mono);color:var(--cyan-300);overflow-wrap:anywhere}
.spotlight-usage{display:flex;flex-wrap:wrap;gap:2px 6px;justify-content:space-between;font:700 11px var(--vexa-font-mono)}
.spotlight-usage small{color:var(--gray-400)}
/* Tabs wrap to a second row before any of their texts would be cut. */
.window-tabs{display:grid;grid-template-columns:repeat(auto-fit,minmax(84px,1fr));gap:3px;min-width:0}
.window-tab{flex:1;display:flex;flex-direction:column;align-items:center;border:1px solid var(--violet-l22b);border-radius:6px;padding:2px;font:600 9px var(--vexa-font-mono);color:var(--violet-300);min-width:0}
.window-tab span{max-width:100%;white-space:nowrap}
.window-tab small{font-size:8px;color:var(--gray-400);text-align:center;max-width:100%}
.window-tab.active{border-color:var(--violet-400);background:var(--violet-l13);color:var(--white)}
.spotlight-foot{display:flex;flex-wrap:wrap;gap:4px;align-items:center;min-width:0}
.plan-chip{flex:1;min-width:0;border:1px solid;border-radius:999px;padding:1px 7px;font:700 9px var(--vexa-font-mono)}
.frontier-cards{display:grid;grid-template-columns:repeat(auto-fit,minmax(110px,1fr));gap:8px;margin-top:10px}
.frontier-card{position:relative;border:1px solid;border-radius:10px;padding:8px;background:var(--violet-l08b);cursor:pointer;display:grid;gap:2px}
.frontier-card-label{font:700 10px var(--vexa-font-mono);letter-spacing:.1em;color:var(--violet-300)}
.frontier-card-value{font:800 16px var(--vexa-font-mono);overflow-wrap:anywhere}
.frontier-card small{font-size:10px;color:var(--gray-400)}
.frontier-card .hero-remove{position:absolute;top:4px;right:4px}
.frontier-breakdown,.frontier-spend{margin-top:10px}
.frontier-breakdown h4,.frontier-spend h4,.model-breakdown h4,.spend-panel h4{margin:0 0 6px;font:800 11px var(--vexa-font-mono);letter-spacing:.12em;color:var(--violet-300)}
.breakdown-row{display:grid;grid-template-columns:1fr auto auto;gap:2px 8px;align-items:center;font:600 11px var(--vexa-font-mono);margin-bottom:6px}
.breakdown-row i{grid-column:1/-1;height:4px;border-radius:2px;display:block}
.breakdown-row i.marker{width:3px}
.breakdown-row small{color:var(--gray-400)}
.frontier-foot{display:flex;flex-wrap:wrap;gap:10px;margin-top:10px;font:600 9px var(--vexa-font-mono);color:var(--violet-l60)}
.budget-meter header,.budget-meter footer{display:flex;justify-content:space-between;font:700 11px var(--vexa-font-mono);letter-spacing:.1em}
.budget-track{position:relative;height:10px;border-radius:5px;background:var(--white-a10);margin:8px 0;overflow:hidden}
.budget-fill{position:absolute;left:0;top:0;bottom:0;border-radius:5px;transition:width 1s ease}
.budget-mark{position:absolute;top:0;bottom:0;width:1px;background:var(--white-a30)}
.budget-hint{margin:6px 0 0;font-size:11px;color:var(--gray-400)}
.provider-cards{display:grid;grid-template-columns:repeat(auto-fill,minmax(210px,1fr));gap:10px}
.provider-card{position:relative;text-align:left;background:rgba(20,14,38,.72);border:1px solid var(--violet-l20b);border-radius:12px;padding:12px;color:var(--gray-200);cursor:pointer;font:inherit;overflow:hidden}
.provider-card.selected{border-color:var(--violet-400)}
.provider-card header{display:flex;align-items:center;gap:6px;flex-wrap:wrap}
.provider-card small{color:var(--gray-400)}
.provider-icon{width:24px;height:24px;border-radius:7px;display:inline-flex;align-items:center;justify-content:center;font:800 11px var(--vexa-font-mono);color:var(--violet-l06)}
.provenance-chip{border:1px solid;border-radius:999px;padding:0 6px;font:700 9px var(--vexa-font-mono)}
.provider-bar{height:5px;border-radius:3px;background:var(--white-a10);margin:8px 0;overflow:hidden}
.provider-bar i{display:block;height:100%}
.provider-card dl{display:grid;grid-template-columns:auto 1fr;gap:2px 10px;margin:0;font:600 11px var(--vexa-font-mono)}
.provider-card dt{color:var(--gray-400)}
.provider-card dd{margin:0;text-align:right}
.provider-selected-bar{position:absolute;left:0;right:0;bottom:0;height:3px}
.drill-row{display:grid;grid-template-columns:minmax(0,1fr) minmax(0,1.4fr);gap:14px}
.drill-row .glass-panel{margin:0}
.spend-chart{position:relative}
.spend-chart-axis{font:600 10px var(--vexa-font-mono);fill:var(--gray-400)}
.spend-chart-tip{position:absolute;top:4px;right:4px;display:grid;gap:2px;background:var(--violet-l08b);border:1px solid var(--violet-l22b);border-radius:8px;padding:6px 8px;font:600 10px var(--vexa-font-mono)}
.motion-paused *{animation-play-state:paused!important}
@media (prefers-reduced-motion: reduce){.vexa-dashboard *,.hero-metrics *{animation:none!important;transition:none!important}}
`;
