// The assistant view's own style sheet (classes prefixed va-).
export const ASSISTANT_CSS = `
.va-shell{display:flex;flex-direction:column;gap:14px;padding:8px 4px 80px;color:var(--slate-200);font-size:12px}
.va-hero{display:flex;flex-direction:column;gap:6px;padding:16px 18px;border-radius:14px;background:linear-gradient(135deg,rgba(49,46,129,.35),rgba(15,23,42,.7));border:1px solid rgba(129,140,248,.22)}
.va-kicker{font-size:10px;letter-spacing:.22em;color:var(--indigo-300);text-transform:uppercase}
.va-title{font-size:20px;font-weight:700;letter-spacing:.04em;margin:0}
.va-sub{color:var(--slate-400);max-width:920px;line-height:1.5}
.va-badges,.va-chips{display:flex;flex-wrap:wrap;gap:6px;align-items:center}
.va-badge,.va-chip{display:inline-flex;align-items:center;gap:4px;font-size:10px;letter-spacing:.08em;padding:3px 8px;border-radius:999px;border:1px solid rgba(148,163,184,.25);background:rgba(30,41,59,.55);color:var(--slate-300);white-space:nowrap}
.va-chip.amber{color:var(--amber-300);border-color:rgba(252,211,77,.3);background:rgba(245,158,11,.1)}
.va-chip.green{color:var(--green-300);border-color:rgba(134,239,172,.3);background:rgba(16,185,129,.1)}
.va-chip.red{color:var(--red-300);border-color:rgba(248,113,113,.3);background:rgba(248,113,113,.1)}
.va-chip.indigo{color:var(--indigo-300);border-color:rgba(129,140,248,.3);background:rgba(99,102,241,.12)}
.va-grid{display:grid;grid-template-columns:minmax(360px,1fr) minmax(420px,1.2fr);gap:14px;align-items:start}
@media (max-width:1100px){.va-grid{grid-template-columns:1fr}}
.va-panel{display:flex;flex-direction:column;gap:10px;padding:14px;border-radius:14px;background:rgba(15,23,42,.62);border:1px solid rgba(148,163,184,.14);min-width:0}
.va-panel-head{display:flex;justify-content:space-between;gap:8px;align-items:baseline;flex-wrap:wrap}
.va-panel-head h3{margin:0;font-size:13px;letter-spacing:.12em;text-transform:uppercase}
.va-meta{font-size:10px;letter-spacing:.1em;color:var(--slate-400)}
.va-row{display:flex;gap:8px;align-items:center;flex-wrap:wrap}
.va-toggle{display:inline-flex;border:1px solid rgba(148,163,184,.25);border-radius:10px;overflow:hidden}
.va-toggle button,.va-btn{font:inherit;font-size:11px;letter-spacing:.06em;padding:6px 12px;border:0;background:rgba(30,41,59,.6);color:var(--slate-300);cursor:pointer}
.va-btn{border:1px solid rgba(148,163,184,.28);border-radius:9px}
.va-btn.primary{background:rgba(99,102,241,.3);border-color:rgba(129,140,248,.5);color:var(--indigo-100)}
.va-btn:disabled,.va-toggle button:disabled{opacity:.45;cursor:not-allowed}
.va-toggle button.on{background:rgba(99,102,241,.35);color:var(--indigo-100)}
.va-lanes{display:grid;grid-template-columns:repeat(3,minmax(0,1fr));gap:6px}
.va-lane{display:flex;flex-direction:column;gap:3px;text-align:left;font:inherit;font-size:11px;padding:8px;border-radius:10px;border:1px solid rgba(148,163,184,.2);background:rgba(2,6,23,.5);color:var(--slate-300);cursor:pointer}
.va-lane.on{border-color:rgba(129,140,248,.6);background:rgba(99,102,241,.16)}
.va-lane small{color:var(--slate-400);font-size:10px}
.va-text{color:var(--slate-400);line-height:1.5;margin:0}
.va-field-group{display:flex;flex-direction:column;gap:8px}
.va-field{display:flex;flex-direction:column;gap:4px}
.va-field>span{font-size:10px;letter-spacing:.1em;color:var(--slate-400);text-transform:uppercase}
.va-field input,.va-prompt textarea{font:inherit;font-size:12px;padding:7px 9px;border-radius:8px;border:1px solid var(--slate-700);background:var(--slate-950);color:var(--slate-200)}
.va-field small{color:var(--slate-500)}
.va-warn{display:flex;flex-direction:column;gap:6px;padding:10px;border-radius:10px;border:1px solid rgba(252,211,77,.28);background:rgba(245,158,11,.08)}
.va-warn strong{color:var(--amber-300)}
.va-error{color:var(--red-300);white-space:pre-wrap}
.va-result{padding:8px 10px;border-radius:10px;white-space:pre-wrap}
.va-result.ok{border:1px solid rgba(134,239,172,.3);background:rgba(16,185,129,.1);color:var(--green-200)}
.va-result.bad{border:1px solid rgba(248,113,113,.3);background:rgba(248,113,113,.1);color:var(--red-200)}
.va-prompt textarea{min-height:96px;resize:vertical;width:100%}
.va-stages{display:grid;grid-template-columns:repeat(3,minmax(0,1fr));gap:6px}
.va-stage{padding:8px;border-radius:10px;border:1px solid rgba(148,163,184,.2);background:rgba(2,6,23,.5);display:flex;flex-direction:column;gap:3px}
.va-stage[data-status=running]{border-color:rgba(34,211,238,.45);color:var(--cyan-300)}
.va-stage[data-status=complete]{border-color:rgba(134,239,172,.4);color:var(--green-300)}
.va-stage[data-status=failed],.va-stage[data-status=fallback],.va-stage[data-status=cancelled]{border-color:rgba(252,211,77,.4);color:var(--amber-300)}
.va-stage[data-status=pending],.va-stage[data-status=skipped]{color:var(--slate-400)}
.va-card{padding:10px 12px;border-radius:10px;background:rgba(2,6,23,.45);border:1px solid rgba(148,163,184,.14);display:flex;flex-direction:column;gap:5px}
.va-card h4{margin:0;font-size:10px;letter-spacing:.14em;color:var(--indigo-300)}
.va-card p{margin:0;white-space:pre-wrap;line-height:1.55;color:var(--slate-200)}
.va-recent{display:flex;flex-direction:column;gap:4px}
.va-recent button{text-align:left}
.va-budget-row{display:flex;justify-content:space-between;gap:12px;align-items:flex-start}
.va-inspector pre{max-height:480px;overflow:auto;background:var(--slate-950);border-radius:8px;padding:10px;font-size:11px;color:var(--slate-300)}
.va-cells{display:grid;grid-template-columns:repeat(auto-fill,minmax(150px,1fr));gap:6px}
.va-cell{display:flex;flex-direction:column;gap:2px;padding:6px 8px;border-radius:8px;background:rgba(2,6,23,.5)}
.va-cell span{font-size:9px;letter-spacing:.12em;color:var(--slate-500)}
.va-list{margin:0;padding-left:16px;color:var(--slate-300)}
.va-dim{color:var(--slate-500)}
`;
