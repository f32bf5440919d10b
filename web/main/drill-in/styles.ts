// The metric drill-in overlay's style sheet.
export const DRILL_STYLES = `
.drill-backdrop{position:fixed;inset:0;z-index:60;background:rgba(4,2,12,.72);display:flex;justify-content:center;align-items:flex-start}
.drill-panel{margin-top:5vh;width:620px;max-width:92vw;max-height:90vh;overflow-y:auto;background:var(--violet-l07);border:1px solid var(--violet-l22b);border-radius:14px;padding:18px;color:var(--indigo-l95);box-shadow:0 24px 64px rgba(0,0,0,.55)}
.drill-head{display:flex;align-items:flex-start;gap:10px}
.drill-head>div{flex:1;min-width:0}
.drill-head h2{margin:0;font:800 16px var(--vexa-font-mono);letter-spacing:.08em}
.drill-head small{color:var(--violet-l61);font:600 10px var(--vexa-font-mono);letter-spacing:.14em}
.drill-badge{font:700 10px var(--vexa-font-mono);border-radius:999px;padding:3px 9px;border:1px solid var(--green-l27);color:var(--emerald-200)}
.drill-badge.frontier{border-color:var(--amber-l27);color:var(--amber-200)}
.drill-close{background:var(--violet-l09);border:1px solid var(--violet-l22b);color:var(--violet-300);border-radius:6px;padding:3px 9px;font:700 11px var(--vexa-font-mono);cursor:pointer}
.drill-value{display:flex;flex-direction:column;align-items:center;margin:14px 0}
.drill-value strong{font:800 34px var(--vexa-font-mono)}
.drill-value small,.drill-muted{color:var(--violet-l61);font:600 10px var(--vexa-font-mono);letter-spacing:.12em}
.drill-facts{display:grid;grid-template-columns:repeat(auto-fit,minmax(160px,1fr));gap:8px;margin:0}
.drill-facts>div,.drill-tile,.drill-provider,.drill-window{background:var(--violet-l11);border:1px solid var(--violet-l20b);border-radius:10px;padding:8px 10px;min-width:0}
.drill-facts dt,.drill-tile small,.drill-provider small,.drill-window dt,.drill-difference small{color:var(--violet-l61);font:700 9px var(--vexa-font-mono);letter-spacing:.14em}
.drill-facts dd{margin:3px 0 0;font:600 12px var(--vexa-font-mono);overflow-wrap:anywhere}
.drill-limited{margin-left:6px;color:var(--amber-300);font:700 9px var(--vexa-font-mono);font-style:normal}
.drill-section{margin-top:14px}
.drill-section h3{display:flex;flex-wrap:wrap;align-items:center;gap:8px;margin:0 0 8px;font:800 11px var(--vexa-font-mono);letter-spacing:.16em;color:var(--violet-300)}
.drill-section h3 span{color:var(--violet-l61);font-weight:600;letter-spacing:.06em}
.drill-chip{font:700 9px var(--vexa-font-mono);font-style:normal;border:1px solid var(--amber-300);color:var(--amber-300);border-radius:999px;padding:1px 7px}
.drill-tiles{display:grid;grid-template-columns:1fr 1fr;gap:8px}
.drill-tile{display:flex;flex-direction:column;gap:3px}
.drill-tile strong{font:800 18px var(--vexa-font-mono)}
.drill-tile span{color:var(--violet-l71);font-size:11px}
.drill-tile.amber strong{color:var(--amber-300)}
.drill-difference{display:flex;justify-content:space-between;align-items:center;margin-top:8px;padding:6px 10px;border:1px dashed var(--violet-l29b);border-radius:8px}
.drill-difference strong{font:800 14px var(--vexa-font-mono)}
.drill-awaiting{display:flex;flex-direction:column;align-items:center;gap:4px;padding:12px;border:1px dashed var(--violet-l22b);border-radius:10px}
.drill-awaiting span{font-size:20px;color:var(--violet-l61)}
.drill-awaiting small{color:var(--violet-l61)}
.drill-window{display:flex;justify-content:space-between;gap:10px;margin-bottom:6px}
.drill-window>div{display:flex;flex-direction:column}
.drill-window dl{display:flex;gap:12px;margin:0}
.drill-window dd{margin:2px 0 0;font:700 12px var(--vexa-font-mono)}
.drill-window.empty strong,.drill-window.empty dd,.drill-window dd.red{color:var(--red-400)}
.drill-window dd.amber{color:var(--amber-300)}
.drill-breakdown{display:grid;grid-template-columns:repeat(auto-fit,minmax(170px,1fr));gap:8px}
.drill-provider-head{display:flex;align-items:center;gap:6px;margin-bottom:4px}
.drill-icon{display:inline-grid;place-items:center;width:20px;height:20px;border-radius:6px;color:var(--violet-l06);font:800 11px var(--vexa-font-mono)}
.drill-provider-row{display:flex;justify-content:space-between;font:600 11px var(--vexa-font-mono)}
`;
