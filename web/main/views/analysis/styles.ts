// The Analysis view's own style sheet (classes prefixed ev-).
export const EVALUATE_CSS = `
.evaluate-view{display:flex;flex-direction:column;gap:12px;padding:8px 4px 80px;color:var(--slate-200)}
.ev-title{margin:0;font-size:20px;font-weight:700;letter-spacing:.2em}
.ev-block{display:flex;flex-direction:column;gap:6px;padding:12px;border-radius:12px;background:rgba(15,23,42,.6);border:1px solid rgba(148,163,184,.15)}
.ev-label{font-size:10px;letter-spacing:.16em;color:var(--slate-400)}
.ev-row{display:flex;gap:6px;flex-wrap:wrap;align-items:center}
.ev-btn{font:inherit;font-size:11px;padding:4px 10px;border-radius:8px;border:1px solid rgba(148,163,184,.3);background:rgba(30,41,59,.6);color:var(--slate-300);cursor:pointer}
.ev-btn.on{border-color:var(--indigo-400);color:var(--indigo-100);background:rgba(99,102,241,.25)}
.ev-btn[disabled]{opacity:.45;cursor:not-allowed}
.ev-note{font-size:11px;color:var(--amber-300)}
.ev-badge{font-size:9px;padding:2px 6px;border-radius:6px;border:1px solid var(--indigo-400);color:var(--indigo-300)}
.ev-cards{display:grid;grid-template-columns:repeat(auto-fit,minmax(200px,1fr));gap:10px}
.ev-card{padding:12px;border-radius:12px;background:rgba(30,41,59,.55)}
.ev-card b{display:block;font-size:20px;margin:4px 0}
.ev-card small{color:var(--slate-400);font-size:11px}
.ev-up{color:var(--red-400)}
.ev-down{color:var(--emerald-400)}
.ev-chart{padding:12px;border-radius:12px;background:rgba(2,6,23,.7);min-height:390px}
.ev-unavailable{height:390px;display:flex;align-items:center;justify-content:center;color:var(--slate-400);letter-spacing:.12em;font-size:12px}
.ev-matrix{overflow-x:auto}
.ev-matrix table{border-collapse:collapse;font-size:12px;min-width:100%}
.ev-matrix th,.ev-matrix td{padding:6px 10px;border-bottom:1px solid rgba(148,163,184,.12);text-align:right;white-space:nowrap}
.ev-matrix th:first-child,.ev-matrix td:first-child{position:sticky;left:0;background:var(--slate-900);text-align:left}
.ev-matrix .dim{opacity:.6;font-style:italic}
.ev-custom{display:flex;gap:12px;flex-wrap:wrap;align-items:flex-end;font-size:11px}
.ev-cal table{border-collapse:collapse}
.ev-cal th{font-size:9px;color:var(--slate-500);padding:2px}
.ev-day{font:inherit;font-size:10px;width:24px;height:22px;border:0;border-radius:5px;background:transparent;color:var(--slate-300);cursor:pointer}
.ev-day.today{outline:1px solid var(--slate-600)}
.ev-day.on{background:var(--indigo-500);color:var(--white)}
.ev-day[disabled]{opacity:.3;cursor:not-allowed}
.ev-dial{display:flex;flex-direction:column;gap:4px;align-items:center}
.ev-dial input{width:56px}
.ev-custom input{font:inherit;padding:4px 6px;border-radius:6px;border:1px solid var(--slate-700);background:var(--slate-950);color:var(--slate-200)}
.ev-options{display:grid;grid-template-columns:repeat(auto-fit,minmax(200px,1fr));gap:6px;font-size:12px}
`;
