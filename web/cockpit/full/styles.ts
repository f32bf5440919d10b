// The Full cockpit's style sheet, installed once by the page.
import { FIT_TEXT_CSS } from "../../modules/cockpit-surface-capabilities/index";

const CSS = `
.vexa-full-frame{position:relative;width:100%;height:100%;display:flex;flex-direction:column;overflow:hidden;color:var(--slate-200);border:1px solid var(--vexa-full-mode-border);font-size:11px}
.vexa-full-edge{position:absolute;pointer-events:none}
.vexa-full-header{display:flex;align-items:center;gap:8px;padding:6px 10px 2px;background:var(--vexa-full-header-bg);backdrop-filter:var(--vexa-full-header-filter)}
.vexa-full-sub{display:flex;align-items:center;gap:8px;padding:0 10px 4px;font-size:9px;color:rgba(255,255,255,0.5)}
.vexa-full-title{font-weight:800;letter-spacing:2px;font-size:11px}
.vexa-full-spacer{flex:1}
.vexa-full-pilot{width:8px;height:8px;border-radius:50%}
.vexa-full-pilot.live{animation:cockpit-pulse 2s ease-in-out infinite}
.vexa-full-pilot.ping{animation:cockpit-pulse .72s ease-in-out 2;box-shadow:0 0 0 3px rgba(255,255,255,0.18)}
.vexa-full-btn{background:rgba(255,255,255,0.06);color:var(--slate-200);border:1px solid rgba(255,255,255,0.16);border-radius:6px;font:inherit;font-size:9px;padding:2px 8px;cursor:pointer}
.vexa-full-btn.round{border-radius:50%;width:20px;height:20px;padding:0}
.vexa-full-chip{display:inline-block;border:1px solid;border-radius:999px;padding:1px 7px;font-size:9px;letter-spacing:1px;white-space:nowrap}
.vexa-full-body{flex:1;display:grid;gap:8px;padding:6px 10px;min-height:0;grid-template-rows:minmax(0,1fr) 38px}
.vexa-full-col{display:flex;flex-direction:column;gap:6px;min-width:0}
.vexa-full-row{display:flex;gap:6px;align-items:center;flex-wrap:wrap}
.vexa-full-grid2{display:grid;grid-template-columns:minmax(0,1fr) minmax(0,1fr);gap:6px}
.vexa-full-grid2>[data-model]{grid-column:1 / -1}
.vexa-full-grid4{display:grid;grid-template-columns:minmax(0,1fr) minmax(0,.75fr) minmax(0,1.35fr) minmax(0,1fr);gap:6px;align-items:start}
.vexa-full-plaque{background:var(--vexa-full-plaque-bg);border:1px solid var(--vexa-full-plaque-border);border-radius:8px;padding:5px 7px;box-shadow:var(--vexa-full-plaque-shadow);min-width:0}
.vexa-full-card{display:flex;flex-direction:column;gap:1px}
.vexa-full-card-label{font-size:8px;letter-spacing:.8px;text-transform:uppercase;color:rgba(255,255,255,0.5);line-height:1.2}
.vexa-full-card-value{font-weight:700}
.vexa-full-card-source{font-size:8px;color:rgba(255,255,255,0.38);line-height:1.2}
.vexa-full-model{font-family:var(--vexa-font-sans);font-weight:700}
.vexa-full-note{font-size:9px;color:rgba(255,255,255,0.5)}
.vexa-full-legend{display:flex;flex-direction:column;align-items:flex-end;gap:1px}
.vexa-full-footer{grid-column:1 / -1;display:grid;gap:10px;align-items:center;border-top:1px solid rgba(255,255,255,0.08);min-height:38px;overflow:hidden}
.vexa-full-footer-item{min-width:0;display:flex;flex-direction:column;gap:2px}
.vexa-full-vector-head{grid-column:1 / -1;display:grid;gap:6px;align-items:center;min-width:0}
.vexa-full-chip-block{display:block;min-width:0;letter-spacing:.4px}
.vexa-full-bars{display:flex;gap:2px;height:22px;align-items:flex-end;margin-top:3px}
.vexa-full-bars span{flex:1;background:var(--vexa-full-mode-accent);opacity:.6;border-radius:1px}
.vexa-full-svg-label{font-size:6px;fill:rgba(255,255,255,0.55)}
.vexa-full-svg-value{font-size:13px;font-weight:700}
.vexa-full-table{width:100%;border-collapse:collapse;font-size:10px;table-layout:fixed;align-self:start}
.vexa-full-table th:nth-child(1){width:28%}.vexa-full-table th:nth-child(2){width:30%}.vexa-full-table th:nth-child(3){width:26%}
.vexa-full-table th{font-size:8px;text-align:left;color:rgba(255,255,255,0.45);letter-spacing:1px}
.vexa-full-table tr:nth-child(even) td{background:rgba(255,255,255,0.03)}
.vexa-full-table td{padding:2px 4px}
.vexa-full-horizon{position:relative;flex:1;display:flex;min-height:0}
.vexa-full-horizon-art{position:absolute;inset:0;width:100%;height:100%;object-fit:cover;opacity:.85;animation:vexa-full-atmosphere 28s ease-in-out infinite alternate}
.vexa-full-horizon-data{position:relative;flex:1;display:flex;transition:opacity .9s,transform .9s,filter .9s}
.vexa-full-dim-1{opacity:.3;transform:translateY(8px) scale(.985);filter:saturate(.86)}
.vexa-full-dim-2{opacity:.12;transform:translateY(12px) scale(.975);filter:saturate(.72) blur(.4px)}
.vexa-full-glass{display:flex;flex-direction:column;align-items:center;justify-content:center;gap:4px}
.vexa-full-orb-slot{align-items:center;justify-content:center;min-height:0}
.vexa-full-orb{flex:none;height:min(206px,100%);aspect-ratio:1/1;min-width:0;max-width:100%;overflow:hidden;border-radius:50%;border:2px solid;display:flex;flex-direction:column;align-items:center;justify-content:center;gap:2px}
.vexa-full-orb-value{font-weight:700;text-align:center;width:76%}
.vexa-full-orb-note{text-align:center;width:76%}
.vexa-full-precue{animation:vexa-full-prism-precue 4.2s ease-in-out infinite}
.vexa-full-rail{grid-column:1 / -1;overflow:hidden;height:40px;display:flex;align-items:center}
.vexa-full-rail-track{display:flex;gap:12px;white-space:nowrap;animation:vexa-full-prism-rail-ticker var(--vexa-rail-s,32s) linear var(--vexa-rail-cycles,1)}
.vexa-full-rail-card{border:1px solid rgba(255,255,255,0.14);border-radius:8px;padding:3px 8px;background:rgba(10,14,28,0.6);animation:vexa-full-prism-rail-card 5.4s ease-in-out infinite}
.vexa-full-rail-only{width:100%;height:60px;display:flex;align-items:center;background:transparent}
.vexa-full-material{animation:vexa-full-edge-shimmer 14s linear infinite}
.vexa-full-focus-mode{filter:saturate(.94) contrast(1.07)}
@keyframes cockpit-pulse{0%,100%{opacity:1}50%{opacity:.45}}
@keyframes vexa-full-edge-shimmer{0%,100%{border-color:var(--vexa-full-mode-border)}50%{border-color:var(--vexa-full-mode-accent)}}
@keyframes vexa-full-atmosphere{from{transform:scale(1) translateX(0)}to{transform:scale(1.04) translateX(-1.5%)}}
@keyframes vexa-full-prism-rail-ticker{from{transform:translateX(18%)}to{transform:translateX(-112%)}}
@keyframes vexa-full-prism-rail-card{0%,100%{opacity:.86}50%{opacity:1}}
@keyframes vexa-full-prism-precue{0%,100%{box-shadow:0 0 0 0 rgba(255,255,255,0)}50%{box-shadow:0 0 24px 4px rgba(255,255,255,0.12)}}
@media (prefers-reduced-motion: reduce){.vexa-full-material,.vexa-full-motion,.vexa-full-horizon-data,.vexa-full-motion *{animation:none!important;transition:none!important}.vexa-full-rail-track{transform:none!important}}
${FIT_TEXT_CSS}
`;

export function installFullCockpitStyles(): void {
  if (typeof document === "undefined" || document.getElementById("vexa-full-cockpit-styles")) return;
  const style = document.createElement("style");
  style.id = "vexa-full-cockpit-styles";
  style.textContent = CSS;
  document.head.appendChild(style);
}
