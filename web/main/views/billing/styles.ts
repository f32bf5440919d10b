// The Billing view's style sheet, and the print rules that show only the
// report document while the main window prints it.
export const BILLING_STYLES = `
.billing-view{display:grid;gap:12px;min-width:0}
.billing-head h2{margin:0;font:800 18px "JetBrains Mono",monospace;letter-spacing:.14em}
.billing-head p{margin:2px 0 0;color:#9CA3AF;font-size:12px}
.billing-bar{display:flex;flex-wrap:wrap;gap:6px;align-items:center}
.billing-bar button,.billing-exports button,.billing-picker button,.billing-plans button{background:#120C22;border:1px solid #2E2250;color:#C4B5FD;border-radius:7px;padding:4px 9px;font:700 11px "JetBrains Mono",monospace;cursor:pointer}
.billing-bar button.active{background:#2A1D55;color:#fff;border-color:#A78BFA}
.billing-bar .sep{width:1px;height:20px;background:#2A1F48;margin:0 4px}
.billing-picker{position:relative}
.billing-picker ul{position:absolute;z-index:30;top:100%;left:0;margin:4px 0 0;padding:6px;list-style:none;background:#0F0A1E;border:1px solid #3B2D63;border-radius:10px;min-width:220px;max-height:280px;overflow:auto}
.billing-picker li button{width:100%;text-align:left;display:flex;justify-content:space-between;gap:8px;margin-bottom:3px}
.billing-picker em{font-style:normal;color:#6EE7B7;font-size:9px}
.billing-state{font:700 10px "JetBrains Mono",monospace;color:#FCD34D;border:1px solid #FCD34D55;border-radius:999px;padding:2px 8px}
.billing-scope{font:700 11px "JetBrains Mono",monospace;color:#E5E7EB}
.billing-scope small{display:block;color:#9CA3AF;font:400 11px system-ui,sans-serif;margin-top:2px}
.billing-cards{display:grid;grid-template-columns:repeat(auto-fit,minmax(180px,1fr));gap:10px}
.billing-card{background:rgba(20,14,38,.72);border:1px solid #2A1F48;border-radius:12px;padding:12px;min-width:0}
.billing-card span{display:block;font:800 10px "JetBrains Mono",monospace;letter-spacing:.12em;color:#A78BFA}
.billing-card strong{display:block;font:800 22px "JetBrains Mono",monospace;margin:4px 0;overflow-wrap:anywhere}
.billing-card small{color:#9CA3AF;font-size:11px}
.billing-note{margin:0;font-size:12px;color:#FCD34D}
.billing-box{background:rgba(20,14,38,.72);border:1px solid #2A1F48;border-radius:12px;padding:12px;display:grid;gap:6px;min-width:0}
.billing-box h3{margin:0;font:800 11px "JetBrains Mono",monospace;letter-spacing:.12em;color:#93C5FD}
.billing-box p{margin:0;font-size:12px;color:#D1D5DB}
.billing-tag{font:800 11px "JetBrains Mono",monospace;color:#6EE7B7}
.billing-plans ul{margin:0;padding-left:18px;font-size:12px;color:#D1D5DB}
.billing-chips{display:grid;grid-template-columns:repeat(auto-fill,minmax(170px,1fr));gap:8px}
.billing-chip{border:1px solid;border-radius:10px;padding:8px;min-width:0;background:#0F0A1E}
.billing-chip.dimmed{opacity:.45}
.billing-chip b{display:block;font:800 11px "JetBrains Mono",monospace}
.billing-chip strong{display:block;font:800 15px "JetBrains Mono",monospace}
.billing-chip small{color:#9CA3AF;font-size:10px}
.billing-chip i{font-style:normal;font:800 9px "JetBrains Mono",monospace;color:#FCD34D;margin-left:6px}
.billing-table-wrap{max-height:400px;overflow:auto;border:1px solid #2A1F48;border-radius:10px}
.billing-table-title{font:800 11px "JetBrains Mono",monospace;letter-spacing:.12em;color:#C4B5FD;margin:0 0 6px}
.billing-table{width:100%;border-collapse:collapse;font:600 11px "JetBrains Mono",monospace}
.billing-table th{position:sticky;top:0;background:#1A1230;text-align:left;padding:6px 8px;color:#A78BFA;font-weight:800;white-space:nowrap}
.billing-table td{padding:5px 8px;border-top:1px solid #1F1838;white-space:nowrap}
.billing-table td.up{color:#34D399}
.billing-table td.down{color:#F87171}
.billing-empty{padding:14px;color:#9CA3AF;font-size:12px}
.billing-exports{display:flex;flex-wrap:wrap;gap:6px}
.billing-advanced{display:grid;grid-template-columns:repeat(auto-fit,minmax(240px,1fr));gap:10px}
.billing-advanced label{display:flex;gap:6px;align-items:flex-start;font-size:12px;color:#D1D5DB;margin-bottom:4px}
.billing-advanced label small{display:block;color:#9CA3AF;font-size:10px}
.billing-print{display:none}
@media print{
  body > *:not(.billing-print){display:none!important}
  html,body{background:#fff!important;color:#000!important}
  .billing-print{display:block;padding:40px;font-family:"JetBrains Mono",monospace;color:#000;background:#fff}
  .billing-print h1{font-size:18px;margin:0 0 12px}
  .billing-print p{margin:2px 0;font-size:11px}
  .billing-print table{border-collapse:collapse;margin-top:16px;width:100%;font-size:10px}
  .billing-print th,.billing-print td{border:1px solid #444;padding:4px 6px;text-align:left}
}
`;
