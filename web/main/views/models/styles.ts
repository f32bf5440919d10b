// The Models view's own style sheet (classes prefixed mm-).
export const MODELS_CSS = `
.mm-shell{display:flex;flex-direction:column;gap:12px;padding:8px 4px 80px;color:var(--slate-200)}
.mm-head{display:flex;justify-content:space-between;gap:12px;flex-wrap:wrap;align-items:flex-end}
.mm-title{margin:0;font-size:18px;font-weight:700;letter-spacing:.14em}
.mm-sub{font-size:12px;color:var(--slate-400)}
.mm-tools{display:flex;gap:8px;align-items:center;flex-wrap:wrap}
.mm-tools input[type=search]{font:inherit;padding:6px 10px;border-radius:8px;border:1px solid var(--slate-700);background:var(--slate-950);color:var(--slate-200);min-width:220px}
.mm-btn{font:inherit;font-size:11px;padding:4px 9px;border-radius:8px;border:1px solid rgba(148,163,184,.3);background:rgba(30,41,59,.6);color:var(--slate-300);cursor:pointer}
.mm-btn.on{border-color:var(--indigo-400);color:var(--indigo-100);background:rgba(99,102,241,.25)}
.mm-filters{display:flex;flex-direction:column;gap:6px;font-size:11px}
.mm-filter{display:flex;gap:6px;flex-wrap:wrap;align-items:center}
.mm-filter>span{color:var(--slate-400);min-width:80px}
.mm-profiles{display:flex;gap:8px;flex-wrap:wrap;align-items:center}
.mm-grid{display:grid;grid-template-columns:repeat(auto-fill,minmax(300px,1fr));gap:10px}
.mm-grid.list{grid-template-columns:1fr}
.mm-grid.list .mm-caps{display:none}
.mm-card{display:flex;flex-direction:column;gap:6px;padding:12px;border-radius:12px;background:rgba(15,23,42,.6);border:1px solid rgba(148,163,184,.15);font-size:12px}
.mm-card.active{border-color:rgba(16,185,129,.45)}
.mm-card.observed-raw{border-color:rgba(249,115,22,.5)}
.mm-card.not-live{opacity:.85}
.mm-row{display:flex;gap:6px;align-items:center;flex-wrap:wrap}
.mm-chip{font-size:9.5px;letter-spacing:.06em;padding:2px 6px;border-radius:6px;border:1px solid currentColor;white-space:nowrap}
.mm-name{font-size:14px;font-weight:600}
.mm-dim{color:var(--slate-400)}
.mm-ctx{height:4px;border-radius:2px;background:var(--slate-800);overflow:hidden}
.mm-ctx i{display:block;height:100%;background:var(--indigo-400)}
.mm-pill{font-size:10px;padding:3px 8px;border-radius:999px;border:1px solid var(--slate-600);color:var(--slate-400);align-self:flex-start}
.mm-toggle{font:inherit;font-size:10px;padding:3px 10px;border-radius:999px;border:1px solid var(--emerald-500);background:transparent;color:var(--emerald-300);cursor:pointer;align-self:flex-start}
.mm-toggle.off{border-color:var(--slate-600);color:var(--slate-400)}
.mm-confirm-back{position:fixed;inset:0;background:rgba(2,6,23,.7);display:flex;align-items:center;justify-content:center;z-index:60}
.mm-confirm{width:min(440px,92vw);padding:18px;border-radius:14px;background:var(--slate-900);border:1px solid rgba(148,163,184,.3);display:flex;flex-direction:column;gap:10px}
.mm-empty{padding:24px;text-align:center;color:var(--slate-400)}
`;
