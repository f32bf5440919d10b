// The Billing view's style sheet, and the print rules that show only the
// report document while the main window prints it.
export const BILLING_STYLES = `
.billing-view{display:grid;gap:12px;min-width:0}
.billing-head h2{margin:0;font:800 18px var(--vexa-font-mono);letter-spacing:.14em}
.billing-head p{margin:2px 0 0;color:var(--gray-400);font-size:12px}
.billing-bar{display:flex;flex-wrap:wrap;gap:6px;align-items:center}
.billing-bar button,.billing-exports button,.billing-picker button,.billing-plans button{background:var(--violet-l09);border:1px solid var(--violet-l22b);color:var(--violet-300);border-radius:7px;padding:4px 9px;font:700 11px var(--vexa-font-mono);cursor:pointer}
.billing-bar button.active{background:var(--violet-l22);color:var(--white);border-color:var(--violet-400)}
.billing-bar .sep{width:1px;height:20px;background:var(--violet-l20b);margin:0 4px}
.billing-picker{position:relative}
.billing-picker ul{position:absolute;z-index:30;top:100%;left:0;margin:4px 0 0;padding:6px;list-style:none;background:var(--violet-l08b);border:1px solid var(--violet-l28);border-radius:10px;min-width:220px;max-height:280px;overflow:auto}
.billing-picker li button{width:100%;text-align:left;display:flex;justify-content:space-between;gap:8px;margin-bottom:3px}
.billing-picker em{font-style:normal;color:var(--emerald-300);font-size:9px}
.billing-state{font:700 10px var(--vexa-font-mono);color:var(--amber-300);border:1px solid var(--amber-300-a55);border-radius:999px;padding:2px 8px}
.billing-scope{font:700 11px var(--vexa-font-mono);color:var(--gray-200)}
.billing-scope small{display:block;color:var(--gray-400);font:400 11px var(--vexa-font-sans);margin-top:2px}
.billing-cards{display:grid;grid-template-columns:repeat(auto-fit,minmax(180px,1fr));gap:10px}
.billing-card{background:rgba(20,14,38,.72);border:1px solid var(--violet-l20b);border-radius:12px;padding:12px;min-width:0}
.billing-card span{display:block;font:800 10px var(--vexa-font-mono);letter-spacing:.12em;color:var(--violet-400)}
.billing-card strong{display:block;font:800 22px var(--vexa-font-mono);margin:4px 0;overflow-wrap:anywhere}
.billing-card small{color:var(--gray-400);font-size:11px}
.billing-note{margin:0;font-size:12px;color:var(--amber-300)}
.billing-box{background:rgba(20,14,38,.72);border:1px solid var(--violet-l20b);border-radius:12px;padding:12px;display:grid;gap:6px;min-width:0}
.billing-box h3{margin:0;font:800 11px var(--vexa-font-mono);letter-spacing:.12em;color:var(--blue-300)}
.billing-box p{margin:0;font-size:12px;color:var(--gray-300)}
.billing-tag{font:800 11px var(--vexa-font-mono);color:var(--emerald-300)}
.billing-plans ul{margin:0;padding-left:18px;font-size:12px;color:var(--gray-300)}
.billing-chips{display:grid;grid-template-columns:repeat(auto-fill,minmax(170px,1fr));gap:8px}
.billing-chip{border:1px solid;border-radius:10px;padding:8px;min-width:0;background:var(--violet-l08b)}
.billing-chip.dimmed{opacity:.45}
.billing-chip b{display:block;font:800 11px var(--vexa-font-mono)}
.billing-chip strong{display:block;font:800 15px var(--vexa-font-mono)}
.billing-chip small{color:var(--gray-400);font-size:10px}
.billing-chip i{font-style:normal;font:800 9px var(--vexa-font-mono);color:var(--amber-300);margin-left:6px}
.billing-table-wrap{max-height:400px;overflow:auto;border:1px solid var(--violet-l20b);border-radius:10px}
.billing-table-title{font:800 11px var(--vexa-font-mono);letter-spacing:.12em;color:var(--violet-300);margin:0 0 6px}
.billing-table{width:100%;border-collapse:collapse;font:600 11px var(--vexa-font-mono)}
.billing-table th{position:sticky;top:0;background:var(--violet-l13);text-align:left;padding:6px 8px;color:var(--violet-400);font-weight:800;white-space:nowrap}
.billing-table td{padding:5px 8px;border-top:1px solid var(--violet-l16);white-space:nowrap}
.billing-table td.up{color:var(--emerald-400)}
.billing-table td.down{color:var(--red-400)}
.billing-empty{padding:14px;color:var(--gray-400);font-size:12px}
.billing-exports{display:flex;flex-wrap:wrap;gap:6px}
.billing-advanced{display:grid;grid-template-columns:repeat(auto-fit,minmax(240px,1fr));gap:10px}
.billing-advanced label{display:flex;gap:6px;align-items:flex-start;font-size:12px;color:var(--gray-300);margin-bottom:4px}
.billing-advanced label small{display:block;color:var(--gray-400);font-size:10px}
.billing-print{display:none}
@media print{
  body > *:not(.billing-print){display:none!important}
  html,body{background:var(--white)!important;color:var(--black)!important}
  .billing-print{display:block;padding:40px;font-family:var(--vexa-font-mono);color:var(--black);background:var(--white)}
  .billing-print h1{font-size:18px;margin:0 0 12px}
  .billing-print p{margin:2px 0;font-size:11px}
  .billing-print table{border-collapse:collapse;margin-top:16px;width:100%;font-size:10px}
  .billing-print th,.billing-print td{border:1px solid var(--gray-l27);padding:4px 6px;text-align:left}
}
`;
