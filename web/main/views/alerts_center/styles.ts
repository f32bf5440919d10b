// The Alerts view's style sheet.
export const ALERTS_STYLES = `
.alerts-center-view{display:grid;gap:12px;min-width:0;color:#E5E7EB}
.alerts-card{background:rgba(20,14,38,.72);border:1px solid #2A1F48;border-radius:12px;padding:14px;display:grid;gap:8px;min-width:0}
.alerts-card h2{margin:0;font:800 20px "JetBrains Mono",monospace;letter-spacing:.12em}
.alerts-card h3{margin:0;font:800 12px "JetBrains Mono",monospace;letter-spacing:.14em;color:#93C5FD}
.alerts-card h4{margin:6px 0 0;font:800 10px "JetBrains Mono",monospace;letter-spacing:.14em;color:#A78BFA}
.alerts-card p{margin:0;font-size:12px;line-height:1.45}
.alerts-header{border-color:#475569;background:rgba(30,41,59,.55)}
.alerts-header.armed{border-color:#22D3EE;background:rgba(8,51,68,.45)}
.alerts-eyebrow,.alerts-tile-label{font:800 10px "JetBrains Mono",monospace;letter-spacing:.14em;color:#67E8F9}
.alerts-chips{display:flex;flex-wrap:wrap;gap:6px}
.alerts-chip{font:700 10px "JetBrains Mono",monospace;border:1px solid #3B2D63;border-radius:999px;padding:2px 8px;color:#C7D2FE}
.alerts-tiles{display:grid;grid-template-columns:repeat(auto-fill,minmax(190px,1fr));gap:8px}
.alerts-tile{background:#0F0A1E;border:1px solid #2A1F48;border-radius:10px;padding:9px;display:grid;gap:4px;align-content:start;min-width:0}
.alerts-tile small{color:#9CA3AF;font-size:11px;overflow-wrap:anywhere}
.alerts-badge{display:inline-block;justify-self:start;font:800 10px "JetBrains Mono",monospace;border:1px solid;border-radius:999px;padding:2px 8px;overflow-wrap:anywhere}
.alerts-center-view button{background:#120C22;border:1px solid #2E2250;color:#C4B5FD;border-radius:7px;padding:4px 9px;font:700 11px "JetBrains Mono",monospace;cursor:pointer}
.alerts-center-view button:disabled{opacity:.45;cursor:not-allowed}
.alerts-center-view button.on{background:#2A1D55;color:#fff;border-color:#A78BFA}
.alerts-switch{justify-self:start;min-width:46px}
.alerts-switch.on{background:#064E3B!important;color:#6EE7B7!important;border-color:#10B981!important}
.alerts-line{display:flex;gap:10px;align-items:center;justify-content:space-between;flex-wrap:wrap}
.alerts-line>div{flex:1;min-width:220px}
.alerts-muted{color:#9CA3AF}
.alerts-hint{color:#C7D2FE}
.alerts-warn{color:#FCD34D;font-style:normal}
.alerts-ok{color:#6EE7B7}
.alerts-note{font-weight:600}
.alerts-group{display:grid;gap:8px}
.alerts-row{border:1px solid #2A1F48;border-radius:10px;padding:9px;display:grid;gap:6px;background:#0F0A1E;min-width:0}
.alerts-row.open{border-color:#3B2D63}
.alerts-row-head{display:flex;align-items:center;gap:8px;flex-wrap:wrap}
.alerts-center-view .alerts-row-toggle{flex:1;display:flex;align-items:center;gap:8px;flex-wrap:wrap;background:none;border:none;color:#E5E7EB;text-align:left;padding:0}
.alerts-row-head strong{font:800 13px "JetBrains Mono",monospace}
.alerts-masked{font:600 11px "JetBrains Mono",monospace;color:#C7D2FE}
.alerts-routes{font:700 10px "JetBrains Mono",monospace}
.alerts-proof{display:grid;gap:2px;font:500 11px "JetBrains Mono",monospace;color:#CBD5E1}
.alerts-proof em{font:400 11px system-ui,sans-serif;color:#9CA3AF}
.alerts-row-body{display:grid;gap:8px;border-top:1px solid #1F1838;padding-top:8px}
.alerts-route-buttons,.alerts-actions,.alerts-toggles,.alerts-tabs{display:flex;gap:6px;align-items:center;flex-wrap:wrap}
.alerts-route-buttons>span{font:700 11px "JetBrains Mono",monospace}
.alerts-editor,.alerts-secret{display:flex;gap:6px;align-items:center;flex-wrap:wrap}
.alerts-center-view input{background:#0B0718;border:1px solid #3B2D63;border-radius:7px;color:#E5E7EB;padding:5px 8px;font:500 12px "JetBrains Mono",monospace;min-width:220px}
.alerts-center-view input.wide{min-width:420px;flex:1}
.alerts-center-view input:disabled{opacity:.55}
.alerts-code{min-width:90px!important;width:90px;letter-spacing:.2em}
.alerts-finder,.alerts-secrets,.alerts-receipt{display:grid;gap:6px;font-size:12px;border:1px dashed #2E2250;border-radius:8px;padding:8px}
.alerts-secret code,.alerts-secret span{font:600 11px "JetBrains Mono",monospace}
.alerts-details summary{cursor:pointer;font:700 11px "JetBrains Mono",monospace;color:#A5B4FC}
.alerts-details pre{font:500 11px "JetBrains Mono",monospace;background:#0B0718;border-radius:8px;padding:8px;overflow:auto;max-height:260px}
.alerts-diag,.alerts-activity,.alerts-steps{margin:4px 0 0;padding-left:16px;display:grid;gap:3px;font-size:11px;color:#CBD5E1}
.alerts-steps{list-style:none;padding-left:0}
.alerts-diag b{color:#E5E7EB;margin-right:4px}
.alerts-columns{display:grid;grid-template-columns:repeat(auto-fit,minmax(260px,1fr));gap:10px}
.alerts-columns>div{background:#0F0A1E;border:1px solid #2A1F48;border-radius:10px;padding:9px;display:grid;gap:4px}
.alerts-lane{border:1px solid #2A1F48;border-radius:8px;padding:6px 9px;background:#0F0A1E}
.alerts-lane summary{cursor:pointer;display:flex;gap:8px;align-items:center;flex-wrap:wrap}
.alerts-lane p{margin-top:6px}
`;
