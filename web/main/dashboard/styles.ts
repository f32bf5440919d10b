// The Dashboard's style sheet (hero, plan editor, budget panel, provider
// cards, drill-down). Decorative motion stops for reduced motion and while
// the page is hidden.

// The plan editor's rules, shared by every view that opens the editor.
export const PLAN_EDITOR_STYLES = `
.plan-editor-backdrop{position:fixed;inset:0;background:rgba(0,0,0,.6);backdrop-filter:blur(6px);display:flex;align-items:center;justify-content:center;z-index:80}
.plan-editor{width:500px;max-width:94vw;max-height:92vh;overflow:auto;background:#0F0A1E;border:1px solid #3B2D63;border-radius:14px;padding:16px;display:grid;gap:12px}
.plan-editor header,.plan-editor footer{display:flex;justify-content:space-between;align-items:flex-start;gap:8px}
.plan-editor h3{margin:0;font:800 14px "JetBrains Mono",monospace;letter-spacing:.14em}
.plan-editor small{color:#9CA3AF;font-size:11px}
.plan-editor button{background:#120C22;border:1px solid #2E2250;color:#E5E7EB;border-radius:8px;padding:6px 10px;font:700 11px "JetBrains Mono",monospace;cursor:pointer}
.plan-editor button:disabled{opacity:.45;cursor:not-allowed}
.plan-confirm{background:#4C1D95!important;border-color:#A78BFA!important}
.plan-current{display:grid;gap:2px;border:1px solid #FBBF2466;border-radius:8px;padding:8px;font:700 11px "JetBrains Mono",monospace;color:#FBBF24}
.plan-step{font:800 11px "JetBrains Mono",monospace;letter-spacing:.12em;color:#C4B5FD;margin:6px 0}
.plan-step b{display:inline-flex;width:18px;height:18px;border-radius:50%;background:#2A1D55;align-items:center;justify-content:center;margin-right:6px}
.plan-options,.plan-presets{display:grid;grid-template-columns:repeat(auto-fill,minmax(140px,1fr));gap:6px}
.plan-presets button{display:grid;gap:2px;text-align:left}
.plan-presets button.selected{border-color:#A78BFA;background:#2A1D55}
.plan-presets em{font-size:9px;color:#6EE7B7;font-style:normal}
.plan-provider{display:flex;gap:10px;align-items:center;font:700 11px "JetBrains Mono",monospace}
.plan-field{display:grid;gap:4px;font:700 11px "JetBrains Mono",monospace;margin-top:8px}
.plan-field input{background:#07040E;border:1px solid #3B2D63;border-radius:6px;color:#fff;padding:4px 8px;width:140px}
.plan-price-error{color:#FCA5A5}
`;

export const DASHBOARD_STYLES = `${PLAN_EDITOR_STYLES}
.vexa-dashboard{display:grid;gap:14px}
.hero-metrics{display:grid;grid-template-columns:minmax(0,1fr) minmax(0,1.15fr);gap:14px}
.hero-metrics.detached{display:block;background:transparent}
@media (max-width:1100px){.hero-metrics{grid-template-columns:1fr}}
.hero-panel{background:rgba(20,14,38,.72);border:1px solid #2A1F48;border-radius:14px;padding:14px;min-width:0}
.hero-head{display:flex;align-items:center;gap:8px;flex-wrap:wrap;margin-bottom:8px}
.hero-head h3{margin:0;font:800 13px "JetBrains Mono",monospace;letter-spacing:.14em}
.hero-badge{font:700 10px "JetBrains Mono",monospace;color:#A7F3D0;border:1px solid #2E5A4A;border-radius:999px;padding:2px 8px}
.hero-slots{margin-left:auto;display:flex;gap:4px}
.hero-slots button,.hero-scope button,.spotlight-card button,.frontier-card .hero-remove,.hero-remove{background:#120C22;border:1px solid #2E2250;color:#C4B5FD;border-radius:6px;padding:2px 7px;font:700 10px "JetBrains Mono",monospace;cursor:pointer}
.hero-slots button.active,.hero-scope button.active{background:#2A1D55;color:#fff;border-color:#A78BFA}
.hero-scope{display:flex;flex-wrap:wrap;gap:4px;margin-bottom:6px}
.hero-scope button.faded{opacity:.45}
.hero-gauges{display:flex;flex-wrap:wrap;justify-content:center;gap:8px}
.hero-gauge{position:relative;display:flex;flex-direction:column;align-items:center;cursor:pointer;padding:4px;border-radius:10px}
.hero-gauge:hover{background:#ffffff08}
.hero-gauge-centre{font:800 17px "JetBrains Mono",monospace}
.hero-gauge-label{font:800 11px "JetBrains Mono",monospace;letter-spacing:.1em;margin-top:-8px}
.hero-gauge-sub,.hero-gauge-legend{font-size:10px;color:#9CA3AF}
.hero-chip{margin-top:3px;border:1px solid;border-radius:999px;padding:0 7px;font:700 10px "JetBrains Mono",monospace}
.hero-gauge .hero-remove{margin-top:4px}
.hero-source{display:flex;gap:8px;align-items:baseline;flex-wrap:wrap;margin-top:8px;font:600 10px "JetBrains Mono",monospace;color:#9CA3AF}
.hero-source b{color:#6EE7B7}
.hero-dot{width:8px;height:8px;border-radius:50%;display:inline-block}
.hero-dot.pulsing{animation:hero-ping .5s ease-in-out 5}
@keyframes hero-ping{50%{transform:scale(1.8);opacity:.4}}
.frontier-detail{margin:0 0 8px;font-size:11px;color:#FCD34D}
.spotlight-row{display:grid;grid-template-columns:repeat(auto-fit,minmax(190px,1fr));gap:8px}
.spotlight-card{position:relative;overflow:hidden;border:1px solid #2A1F48;border-radius:10px;padding:8px;background:#0F0A1E;cursor:pointer;display:grid;gap:5px;min-width:0}
.spotlight-card.focused{box-shadow:0 0 0 1px #A78BFA}
.spotlight-card.empty{align-content:center;justify-items:center;cursor:default}
.spotlight-picker{display:flex;flex-wrap:wrap;gap:4px}
.spotlight-head{display:flex;align-items:center;gap:5px}
.spotlight-head strong{flex:1;min-width:0;font-size:12px;overflow:hidden;text-overflow:ellipsis;white-space:nowrap}
.spotlight-icon{width:18px;height:18px;border-radius:5px;display:inline-flex;align-items:center;justify-content:center;font:800 10px "JetBrains Mono",monospace;color:#0B0716}
.spotlight-model{font:600 10px "JetBrains Mono",monospace;color:#67E8F9;overflow:hidden;text-overflow:ellipsis;white-space:nowrap}
.spotlight-usage{display:flex;justify-content:space-between;font:700 11px "JetBrains Mono",monospace}
.spotlight-usage small{color:#9CA3AF}
.window-tabs{display:grid;grid-template-columns:repeat(auto-fit,minmax(0,1fr));gap:3px;min-width:0}
.window-tab{flex:1;display:flex;flex-direction:column;align-items:center;border:1px solid #2E2250;border-radius:6px;padding:2px;font:600 9px "JetBrains Mono",monospace;color:#C4B5FD;min-width:0}
.window-tab span{max-width:100%;overflow:hidden;text-overflow:ellipsis;white-space:nowrap}
.window-tab small{font-size:8px;color:#9CA3AF;white-space:nowrap;overflow:hidden;text-overflow:ellipsis;max-width:100%}
.window-tab.active{border-color:#A78BFA;background:#1A1230;color:#fff}
.spotlight-foot{display:flex;gap:4px;align-items:center;min-width:0}
.plan-chip{flex:1;min-width:0;border:1px solid;border-radius:999px;padding:1px 7px;font:700 9px "JetBrains Mono",monospace;white-space:nowrap;overflow:hidden;text-overflow:ellipsis}
.frontier-cards{display:grid;grid-template-columns:repeat(auto-fit,minmax(110px,1fr));gap:8px;margin-top:10px}
.frontier-card{position:relative;border:1px solid;border-radius:10px;padding:8px;background:#0F0A1E;cursor:pointer;display:grid;gap:2px}
.frontier-card-label{font:700 10px "JetBrains Mono",monospace;letter-spacing:.1em;color:#C4B5FD}
.frontier-card-value{font:800 16px "JetBrains Mono",monospace;overflow:hidden;text-overflow:ellipsis;white-space:nowrap}
.frontier-card small{font-size:10px;color:#9CA3AF}
.frontier-card .hero-remove{position:absolute;top:4px;right:4px}
.frontier-breakdown,.frontier-spend{margin-top:10px}
.frontier-breakdown h4,.frontier-spend h4,.model-breakdown h4,.spend-panel h4{margin:0 0 6px;font:800 11px "JetBrains Mono",monospace;letter-spacing:.12em;color:#C4B5FD}
.breakdown-row{display:grid;grid-template-columns:1fr auto auto;gap:2px 8px;align-items:center;font:600 11px "JetBrains Mono",monospace;margin-bottom:6px}
.breakdown-row i{grid-column:1/-1;height:4px;border-radius:2px;display:block}
.breakdown-row i.marker{width:3px}
.breakdown-row small{color:#9CA3AF}
.frontier-foot{display:flex;flex-wrap:wrap;gap:10px;margin-top:10px;font:600 9px "JetBrains Mono",monospace;color:#8B7FB5}
.budget-meter header,.budget-meter footer{display:flex;justify-content:space-between;font:700 11px "JetBrains Mono",monospace;letter-spacing:.1em}
.budget-track{position:relative;height:10px;border-radius:5px;background:#ffffff10;margin:8px 0;overflow:hidden}
.budget-fill{position:absolute;left:0;top:0;bottom:0;border-radius:5px;transition:width 1s ease}
.budget-mark{position:absolute;top:0;bottom:0;width:1px;background:#ffffff30}
.budget-hint{margin:6px 0 0;font-size:11px;color:#9CA3AF}
.provider-cards{display:grid;grid-template-columns:repeat(auto-fill,minmax(210px,1fr));gap:10px}
.provider-card{position:relative;text-align:left;background:rgba(20,14,38,.72);border:1px solid #2A1F48;border-radius:12px;padding:12px;color:#E5E7EB;cursor:pointer;font:inherit;overflow:hidden}
.provider-card.selected{border-color:#A78BFA}
.provider-card header{display:flex;align-items:center;gap:6px;flex-wrap:wrap}
.provider-card small{color:#9CA3AF}
.provider-icon{width:24px;height:24px;border-radius:7px;display:inline-flex;align-items:center;justify-content:center;font:800 11px "JetBrains Mono",monospace;color:#0B0716}
.provenance-chip{border:1px solid;border-radius:999px;padding:0 6px;font:700 9px "JetBrains Mono",monospace}
.provider-bar{height:5px;border-radius:3px;background:#ffffff10;margin:8px 0;overflow:hidden}
.provider-bar i{display:block;height:100%}
.provider-card dl{display:grid;grid-template-columns:auto 1fr;gap:2px 10px;margin:0;font:600 11px "JetBrains Mono",monospace}
.provider-card dt{color:#9CA3AF}
.provider-card dd{margin:0;text-align:right}
.provider-selected-bar{position:absolute;left:0;right:0;bottom:0;height:3px}
.drill-row{display:grid;grid-template-columns:minmax(0,1fr) minmax(0,1.4fr);gap:14px}
.drill-row .glass-panel{margin:0}
.spend-chart{position:relative}
.spend-chart-axis{font:600 10px "JetBrains Mono",monospace;fill:#9CA3AF}
.spend-chart-tip{position:absolute;top:4px;right:4px;display:grid;gap:2px;background:#0F0A1E;border:1px solid #2E2250;border-radius:8px;padding:6px 8px;font:600 10px "JetBrains Mono",monospace}
.motion-paused *{animation-play-state:paused!important}
@media (prefers-reduced-motion: reduce){.vexa-dashboard *,.hero-metrics *{animation:none!important;transition:none!important}}
`;
