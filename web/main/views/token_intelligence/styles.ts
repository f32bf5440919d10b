// The Token Intelligence view's own style sheet (classes prefixed ti-).
export const TOKEN_INTELLIGENCE_CSS = `
.ti-shell{display:flex;flex-direction:column;gap:14px;padding:16px;margin-top:16px;border-radius:16px;border:1px solid rgba(148,163,184,.2);background:rgba(15,23,42,.55);color:var(--slate-200)}
.ti-head{display:flex;justify-content:space-between;gap:12px;flex-wrap:wrap}
.ti-title{margin:0;font-size:16px;font-weight:700;letter-spacing:.12em}
.ti-sub{font-size:11px;letter-spacing:.14em;color:var(--slate-400)}
.ti-desc{font-size:12px;color:var(--slate-300);max-width:720px}
.ti-right{display:flex;gap:8px;align-items:center}
.ti-chip{font-size:10px;letter-spacing:.1em;padding:3px 8px;border-radius:999px;border:1px solid currentColor;white-space:nowrap}
.ti-btn{font:inherit;font-size:11px;letter-spacing:.08em;padding:5px 10px;border-radius:8px;border:1px solid rgba(148,163,184,.35);background:rgba(30,41,59,.7);color:var(--slate-200);cursor:pointer}
.ti-btn[disabled]{opacity:.5;cursor:not-allowed}
.ti-btn.on{border-color:var(--indigo-400);color:var(--indigo-200)}
.ti-row-tools{display:flex;gap:6px;flex-wrap:wrap;align-items:center}
.ti-error{padding:8px 12px;border-radius:8px;border:1px solid var(--red-500);color:var(--red-300);font-size:12px}
.ti-cards{display:grid;grid-template-columns:repeat(auto-fit,minmax(220px,1fr));gap:10px}
.ti-card{padding:12px;border-radius:12px;background:rgba(30,41,59,.6)}
.ti-card b{display:block;font-size:18px;margin:4px 0}
.ti-card small{color:var(--slate-400);font-size:11px}
.ti-k{font-size:10px;letter-spacing:.14em;color:var(--slate-400);text-transform:uppercase}
.ti-prow{display:grid;grid-template-columns:60px 1fr auto;gap:12px;align-items:center;padding:10px 12px;border-radius:12px;background:rgba(30,41,59,.45);cursor:pointer;border:1px solid transparent}
.ti-prow.open{border-color:rgba(129,140,248,.5)}
.ti-icon{width:46px;height:46px;border-radius:12px;display:flex;align-items:center;justify-content:center;font-weight:700}
.ti-tag{font-size:9px;padding:1px 5px;border-radius:5px;margin-left:6px;border:1px solid var(--slate-600);color:var(--slate-500)}
.ti-tag.lit-api{border-color:var(--green-500);color:var(--green-500)}
.ti-tag.lit-dom{border-color:var(--amber-500);color:var(--amber-500)}
.ti-line{font-size:11px;color:var(--slate-400);display:flex;gap:8px;flex-wrap:wrap;margin-top:3px}
.ti-red{color:var(--red-400)}
.ti-runway{text-align:right;display:flex;flex-direction:column;gap:4px;align-items:flex-end}
.ti-runway b{font-size:16px}
.ti-runway b.exhausted{color:var(--red-500)}
.ti-runway b.configure{color:var(--blue-400)}
.ti-expand{display:flex;flex-direction:column;gap:10px;padding:10px 12px 14px}
.ti-fields{display:grid;grid-template-columns:repeat(auto-fit,minmax(150px,1fr));gap:8px;font-size:12px}
.ti-sources{display:grid;grid-template-columns:repeat(auto-fit,minmax(300px,1fr));gap:10px}
.ti-source{padding:12px;border-radius:12px;background:rgba(15,23,42,.7);display:flex;flex-direction:column;gap:8px;font-size:12px}
.ti-grid3{display:grid;grid-template-columns:repeat(3,1fr);gap:8px}
.ti-trail{display:flex;gap:3px;align-items:flex-end;height:30px}
.ti-trail span{width:10px;border-radius:2px;background:var(--indigo-400)}
.ti-quiet{display:flex;flex-wrap:wrap;gap:6px;align-items:center;font-size:11px;color:var(--slate-400)}
.ti-modal-back{position:fixed;inset:0;background:rgba(2,6,23,.7);display:flex;align-items:center;justify-content:center;z-index:60}
.ti-modal{width:min(560px,94vw);max-height:90vh;overflow:auto;padding:18px;border-radius:14px;background:var(--slate-900);border:1px solid rgba(148,163,184,.3);display:flex;flex-direction:column;gap:10px;font-size:12px}
.ti-modal label{display:flex;flex-direction:column;gap:4px}
.ti-modal input,.ti-modal select{font:inherit;padding:6px 8px;border-radius:6px;border:1px solid var(--slate-700);background:var(--slate-950);color:var(--slate-200)}
.ti-grant{display:flex;justify-content:space-between;gap:8px;padding:4px 0}
.ti-grant.expired{opacity:.5}
.ti-form{display:grid;grid-template-columns:1fr 1fr;gap:6px}
.ti-hint{color:var(--slate-400);font-size:11px}
`;
