// The Analysis view's own style sheet (classes prefixed ev-).
export const EVALUATE_CSS = `
.evaluate-view{display:flex;flex-direction:column;gap:12px;padding:8px 4px 80px;color:#E2E8F0}
.ev-title{font-size:20px;font-weight:700;letter-spacing:.2em}
.ev-block{display:flex;flex-direction:column;gap:6px;padding:12px;border-radius:12px;background:rgba(15,23,42,.6);border:1px solid rgba(148,163,184,.15)}
.ev-label{font-size:10px;letter-spacing:.16em;color:#94A3B8}
.ev-row{display:flex;gap:6px;flex-wrap:wrap;align-items:center}
.ev-btn{font:inherit;font-size:11px;padding:4px 10px;border-radius:8px;border:1px solid rgba(148,163,184,.3);background:rgba(30,41,59,.6);color:#CBD5E1;cursor:pointer}
.ev-btn.on{border-color:#818CF8;color:#E0E7FF;background:rgba(99,102,241,.25)}
.ev-btn[disabled]{opacity:.45;cursor:not-allowed}
.ev-note{font-size:11px;color:#FCD34D}
.ev-badge{font-size:9px;padding:2px 6px;border-radius:6px;border:1px solid #818CF8;color:#A5B4FC}
.ev-cards{display:grid;grid-template-columns:repeat(auto-fit,minmax(200px,1fr));gap:10px}
.ev-card{padding:12px;border-radius:12px;background:rgba(30,41,59,.55)}
.ev-card b{display:block;font-size:20px;margin:4px 0}
.ev-card small{color:#94A3B8;font-size:11px}
.ev-up{color:#F87171}
.ev-down{color:#34D399}
.ev-chart{padding:12px;border-radius:12px;background:rgba(2,6,23,.7);min-height:390px}
.ev-unavailable{height:390px;display:flex;align-items:center;justify-content:center;color:#94A3B8;letter-spacing:.12em;font-size:12px}
.ev-matrix{overflow-x:auto}
.ev-matrix table{border-collapse:collapse;font-size:12px;min-width:100%}
.ev-matrix th,.ev-matrix td{padding:6px 10px;border-bottom:1px solid rgba(148,163,184,.12);text-align:right;white-space:nowrap}
.ev-matrix th:first-child,.ev-matrix td:first-child{position:sticky;left:0;background:#0F172A;text-align:left}
.ev-matrix .dim{opacity:.6;font-style:italic}
.ev-custom{display:flex;gap:12px;flex-wrap:wrap;align-items:flex-end;font-size:11px}
.ev-cal table{border-collapse:collapse}
.ev-cal th{font-size:9px;color:#64748B;padding:2px}
.ev-day{font:inherit;font-size:10px;width:24px;height:22px;border:0;border-radius:5px;background:transparent;color:#CBD5E1;cursor:pointer}
.ev-day.today{outline:1px solid #475569}
.ev-day.on{background:#6366F1;color:#fff}
.ev-day[disabled]{opacity:.3;cursor:not-allowed}
.ev-dial{display:flex;flex-direction:column;gap:4px;align-items:center}
.ev-dial input{width:56px}
.ev-custom input{font:inherit;padding:4px 6px;border-radius:6px;border:1px solid #334155;background:#020617;color:#E2E8F0}
.ev-options{display:grid;grid-template-columns:repeat(auto-fit,minmax(200px,1fr));gap:6px;font-size:12px}
`;
