// The Signal Intelligence view's own style sheet (classes prefixed si-).
export const SIGNAL_CSS = `
.si-shell{display:flex;flex-direction:column;gap:12px;padding:8px 4px 80px;color:var(--slate-200)}
.si-top{min-width:0}
.si-lower{display:flex;gap:12px;flex-wrap:wrap}
.si-lower>*{flex:1 1 320px;min-width:320px}
.si-panel{position:relative;border-radius:14px;border:1px solid rgba(148,163,184,.2);background:rgba(2,6,23,.75);padding:36px 10px 10px;display:flex;flex-direction:column;gap:6px}
.si-slot{animation:si-fade .3s ease}
@keyframes si-fade{from{opacity:0}to{opacity:1}}
@media (prefers-reduced-motion:reduce){.si-slot{animation:none}}
[data-vexa-motion=reduced] .si-slot{animation:none}
.si-head{display:flex;justify-content:space-between;gap:8px;align-items:center;flex-wrap:wrap;font-size:11px;letter-spacing:.12em}
.si-title{margin:0;font-weight:700;font-size:12px;letter-spacing:inherit}
.si-chip{font-size:9.5px;letter-spacing:.08em;padding:2px 7px;border-radius:999px;border:1px solid currentColor}
.si-btn{font:inherit;font-size:10px;letter-spacing:.08em;padding:3px 8px;border-radius:7px;border:1px solid currentColor;background:transparent;color:var(--slate-300);cursor:pointer}
.si-canvas{width:100%;display:block;border-radius:10px}
.si-foot{font-size:10px;letter-spacing:.08em;color:var(--slate-400)}
.si-detail{font-size:11px;color:var(--slate-300);min-height:16px}
.si-table{width:100%;border-collapse:collapse;font-size:11px}
.si-table td{padding:5px 4px;border-top:1px solid rgba(148,163,184,.1)}
.si-bar{height:4px;border-radius:2px;background:var(--slate-800);overflow:hidden;margin-top:2px}
.si-bar i{display:block;height:100%}
.si-empty{padding:20px;text-align:center;color:var(--slate-400);font-size:12px}
.si-legend{display:flex;gap:10px;flex-wrap:wrap;font-size:10px;color:var(--slate-400)}
`;
