// The Alerts view's style sheet.
export const ALERTS_STYLES = `
.alerts-center-view{display:grid;gap:12px;min-width:0;color:var(--gray-200)}
.alerts-card{background:rgba(20,14,38,.72);border:1px solid var(--violet-l20b);border-radius:12px;padding:14px;display:grid;gap:8px;min-width:0}
.alerts-card h2{margin:0;font:800 20px var(--vexa-font-mono);letter-spacing:.12em}
.alerts-card h3{margin:0;font:800 12px var(--vexa-font-mono);letter-spacing:.14em;color:var(--blue-300)}
.alerts-card h4{margin:6px 0 0;font:800 10px var(--vexa-font-mono);letter-spacing:.14em;color:var(--violet-400)}
.alerts-card p{margin:0;font-size:12px;line-height:1.45}
.alerts-header{border-color:var(--slate-600);background:rgba(30,41,59,.55)}
.alerts-header.armed{border-color:var(--cyan-400);background:rgba(8,51,68,.45)}
.alerts-eyebrow,.alerts-tile-label{font:800 10px var(--vexa-font-mono);letter-spacing:.14em;color:var(--cyan-300)}
.alerts-chips{display:flex;flex-wrap:wrap;gap:6px}
.alerts-chip{font:700 10px var(--vexa-font-mono);border:1px solid var(--violet-l28);border-radius:999px;padding:2px 8px;color:var(--indigo-200)}
.alerts-tiles{display:grid;grid-template-columns:repeat(auto-fill,minmax(190px,1fr));gap:8px}
.alerts-tile{background:var(--violet-l08b);border:1px solid var(--violet-l20b);border-radius:10px;padding:9px;display:grid;gap:4px;align-content:start;min-width:0}
.alerts-tile small{color:var(--gray-400);font-size:11px;overflow-wrap:anywhere}
.alerts-badge{display:inline-block;justify-self:start;font:800 10px var(--vexa-font-mono);border:1px solid;border-radius:999px;padding:2px 8px;overflow-wrap:anywhere}
.alerts-center-view button{background:var(--violet-l09);border:1px solid var(--violet-l22b);color:var(--violet-300);border-radius:7px;padding:4px 9px;font:700 11px var(--vexa-font-mono);cursor:pointer}
.alerts-center-view button:disabled{opacity:.45;cursor:not-allowed}
.alerts-center-view button.on{background:var(--violet-l22);color:var(--white);border-color:var(--violet-400)}
.alerts-switch{justify-self:start;min-width:46px}
.alerts-switch.on{background:var(--emerald-900)!important;color:var(--emerald-300)!important;border-color:var(--emerald-500)!important}
.alerts-line{display:flex;gap:10px;align-items:center;justify-content:space-between;flex-wrap:wrap}
.alerts-line>div{flex:1;min-width:220px}
.alerts-muted{color:var(--gray-400)}
.alerts-hint{color:var(--indigo-200)}
.alerts-warn{color:var(--amber-300);font-style:normal}
.alerts-ok{color:var(--emerald-300)}
.alerts-note{font-weight:600}
.alerts-group{display:grid;gap:8px}
.alerts-row{border:1px solid var(--violet-l20b);border-radius:10px;padding:9px;display:grid;gap:6px;background:var(--violet-l08b);min-width:0}
.alerts-row.open{border-color:var(--violet-l28)}
.alerts-row-head{display:flex;align-items:center;gap:8px;flex-wrap:wrap}
.alerts-center-view .alerts-row-toggle{flex:1;display:flex;align-items:center;gap:8px;flex-wrap:wrap;background:none;border:none;color:var(--gray-200);text-align:left;padding:0}
.alerts-row-head strong{font:800 13px var(--vexa-font-mono)}
.alerts-masked{font:600 11px var(--vexa-font-mono);color:var(--indigo-200)}
.alerts-routes{font:700 10px var(--vexa-font-mono)}
.alerts-proof{display:grid;gap:2px;font:500 11px var(--vexa-font-mono);color:var(--slate-300)}
.alerts-proof em{font:400 11px var(--vexa-font-sans);color:var(--gray-400)}
.alerts-row-body{display:grid;gap:8px;border-top:1px solid var(--violet-l16);padding-top:8px}
.alerts-route-buttons,.alerts-actions,.alerts-toggles,.alerts-tabs{display:flex;gap:6px;align-items:center;flex-wrap:wrap}
.alerts-route-buttons>span{font:700 11px var(--vexa-font-mono)}
.alerts-editor,.alerts-secret{display:flex;gap:6px;align-items:center;flex-wrap:wrap}
.alerts-center-view input{background:var(--violet-l06b);border:1px solid var(--violet-l28);border-radius:7px;color:var(--gray-200);padding:5px 8px;font:500 12px var(--vexa-font-mono);min-width:220px}
.alerts-center-view input.wide{min-width:420px;flex:1}
.alerts-center-view input:disabled{opacity:.55}
.alerts-code{min-width:90px!important;width:90px;letter-spacing:.2em}
.alerts-finder,.alerts-secrets,.alerts-receipt{display:grid;gap:6px;font-size:12px;border:1px dashed var(--violet-l22b);border-radius:8px;padding:8px}
.alerts-secret code,.alerts-secret span{font:600 11px var(--vexa-font-mono)}
.alerts-details summary{cursor:pointer;font:700 11px var(--vexa-font-mono);color:var(--indigo-300)}
.alerts-details pre{font:500 11px var(--vexa-font-mono);background:var(--violet-l06b);border-radius:8px;padding:8px;overflow:auto;max-height:260px}
.alerts-diag,.alerts-activity,.alerts-steps{margin:4px 0 0;padding-left:16px;display:grid;gap:3px;font-size:11px;color:var(--slate-300)}
.alerts-steps{list-style:none;padding-left:0}
.alerts-diag b{color:var(--gray-200);margin-right:4px}
.alerts-columns{display:grid;grid-template-columns:repeat(auto-fit,minmax(260px,1fr));gap:10px}
.alerts-columns>div{background:var(--violet-l08b);border:1px solid var(--violet-l20b);border-radius:10px;padding:9px;display:grid;gap:4px}
.alerts-lane{border:1px solid var(--violet-l20b);border-radius:8px;padding:6px 9px;background:var(--violet-l08b)}
.alerts-lane summary{cursor:pointer;display:flex;gap:8px;align-items:center;flex-wrap:wrap}
.alerts-lane p{margin-top:6px}
`;
