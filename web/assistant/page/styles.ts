// The detached assistant's style sheet (classes prefixed da-).
export const DETACHED_CSS = `
.da-panel{position:relative;display:flex;flex-direction:column;width:100%;height:100%;color:var(--slate-200);font-size:11px;background:rgba(6,9,19,.96);border:1px solid rgba(129,140,248,.28);border-radius:12px;overflow:hidden}
.da-panel.da-liquid_glass{background:rgba(8,15,30,.62);backdrop-filter:blur(18px);border-color:rgba(103,232,249,.5)}
.da-panel.da-transparent{background:rgba(8,12,24,.35);backdrop-filter:blur(10px);border-color:rgba(129,140,248,.55)}
.da-title{display:flex;align-items:center;gap:6px;padding:6px 8px;border-bottom:1px solid rgba(148,163,184,.14);cursor:grab;flex-wrap:wrap;user-select:none}
.da-title strong{font-size:10px;letter-spacing:.16em}
.da-dot{width:7px;height:7px;border-radius:50%}
.da-badge{font-size:9px;letter-spacing:.1em;padding:1px 6px;border-radius:999px;border:1px solid rgba(148,163,184,.25);background:rgba(30,41,59,.5)}
.da-route{flex:1 1 100%;order:9;font-size:9px;color:var(--slate-400);white-space:nowrap;overflow:hidden;text-overflow:ellipsis}
.da-controls{margin-left:auto;display:flex;gap:3px}
.da-controls button,.da-lanes button,.da-chips button,.da-send,.da-select,.da-list button,.da-menu button{font:inherit;font-size:10px;color:var(--slate-300);background:rgba(30,41,59,.6);border:1px solid rgba(148,163,184,.22);border-radius:6px;padding:2px 7px;cursor:pointer}
.da-lanes button.on,.da-chips button.on,.da-menu button.on{background:rgba(99,102,241,.32);color:var(--indigo-100);border-color:rgba(129,140,248,.5)}
.da-menu-wrap{position:relative}
.da-menu{position:absolute;right:0;top:22px;display:flex;flex-direction:column;gap:2px;padding:4px;background:var(--blue-l08);border:1px solid rgba(148,163,184,.25);border-radius:8px;z-index:5}
.da-body{flex:1;overflow:auto;padding:8px;display:flex;flex-direction:column;gap:7px}
.da-readout{margin:0;display:flex;flex-direction:column;gap:3px}
.da-readout-row{display:grid;grid-template-columns:96px 1fr;gap:6px}
.da-readout-row dt{font-size:9px;letter-spacing:.12em;color:var(--slate-500)}
.da-readout-row dd{margin:0;display:flex;flex-direction:column}
.da-readout-row dd small{color:var(--slate-500);font-size:9px}
.da-readout-row.small dd{font-size:10px;color:var(--slate-400)}
.da-plane{align-self:flex-start}
.da-row{display:flex;gap:6px;align-items:flex-start;flex-wrap:wrap}
.da-chips{display:flex;gap:4px;flex-wrap:wrap}
.da-box{display:flex;flex-direction:column;gap:2px;padding:6px;border-radius:8px;border:1px solid rgba(148,163,184,.18)}
.da-input{flex:1;font:inherit;font-size:11px;padding:6px;border-radius:7px;border:1px solid var(--slate-700);background:var(--slate-950);color:var(--slate-200);resize:none;min-width:0}
.da-send{align-self:stretch;padding:4px 10px;background:rgba(99,102,241,.35);color:var(--indigo-100)}
.da-send:disabled{cursor:not-allowed}
.da-error{color:var(--red-300);white-space:pre-wrap;margin:0}
.da-dock{position:sticky;bottom:-8px;z-index:2;display:flex;flex-direction:column;gap:6px;margin:0 -8px;padding:6px 8px 8px;background:rgba(6,9,19,.94);backdrop-filter:blur(10px);border-top:1px solid rgba(148,163,184,.14)}
.da-note{margin:0;color:var(--amber-300);font-size:10px}
.da-answer{display:flex;flex-direction:column;gap:5px;padding:6px;border-radius:8px;background:rgba(2,6,23,.5)}
.da-answer p{margin:0;white-space:pre-wrap;line-height:1.5}
.da-section h4{margin:0 0 2px;font-size:9px;letter-spacing:.14em;color:var(--indigo-300)}
.da-dim{color:var(--slate-500)}
.da-dropdown{position:relative}
.da-list{position:absolute;top:24px;left:0;display:flex;flex-direction:column;gap:2px;min-width:200px;max-height:200px;overflow:auto;padding:4px;background:var(--blue-l08);border:1px solid rgba(148,163,184,.25);border-radius:8px;z-index:5}
.da-list button{display:flex;justify-content:space-between;gap:6px;text-align:left}
.da-selected{font-size:8px;color:var(--emerald-300)}
.da-foot{font-size:9px;color:var(--slate-500)}
.da-rail{display:flex;gap:5px;align-items:center;flex-wrap:wrap;padding:6px 8px}
.da-status{color:var(--indigo-100);white-space:nowrap;overflow:hidden;text-overflow:ellipsis;max-width:150px}
.da-panel.compact .da-row{padding:0 8px 6px;flex-wrap:nowrap}
.da-panel.compact .da-error{padding:0 8px 6px}
.da-grip{position:absolute;right:0;bottom:0;width:18px;height:18px;border:0;background:linear-gradient(135deg,transparent 50%,rgba(148,163,184,.4) 50%);cursor:se-resize}
`;
