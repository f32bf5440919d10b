// The checklist's and the key panel's style sheet.
export const SETUP_STYLES = `
.live-setup{display:grid;gap:10px;padding:14px 16px;margin-bottom:14px;border:1px solid var(--violet-l22b);border-radius:12px}
.live-setup header{display:flex;align-items:center;gap:10px}
.live-setup h3{margin:0;font:800 13px var(--vexa-font-mono);letter-spacing:.16em;color:var(--gray-200)}
.setup-count{font:700 12px var(--vexa-font-mono);color:var(--violet-400)}
.live-setup button{background:var(--violet-l09);border:1px solid var(--violet-l22b);color:var(--gray-200);border-radius:8px;padding:5px 10px;font:700 11px var(--vexa-font-mono);cursor:pointer}
.setup-hide{margin-left:auto}
.setup-bar{height:4px;border-radius:2px;background:rgba(255,255,255,.08);overflow:hidden}
.setup-bar i{display:block;height:100%;background:linear-gradient(90deg,var(--violet-600),var(--emerald-400));transition:width .6s ease}
.setup-steps{list-style:none;margin:0;padding:0;display:grid;gap:8px}
.setup-steps>li{display:flex;align-items:flex-start;gap:10px}
.setup-check{flex:none;width:18px;height:18px;border-radius:50%;border:1px solid var(--violet-l35);display:flex;align-items:center;justify-content:center;font-size:11px;color:var(--violet-l06)}
.setup-steps>li.done .setup-check{background:var(--emerald-400);border-color:var(--emerald-400)}
.setup-steps>li.done strong{color:var(--gray-400);text-decoration:line-through}
.setup-text{flex:1;display:grid;gap:3px;min-width:0}
.setup-text strong{font-size:13px;color:var(--gray-200)}
.setup-text small{font-size:11px;color:var(--gray-400)}
.setup-snippet{display:flex!important;justify-content:space-between;gap:10px;text-align:left;max-width:100%}
.setup-snippet code{overflow:hidden;text-overflow:ellipsis;white-space:nowrap;color:var(--sky-300)}
.setup-howto{margin:2px 0 0;padding-left:18px;font-size:11px;color:var(--slate-300);display:grid;gap:2px}
.setup-close-quit{justify-self:start;background:transparent!important;border-color:transparent!important;color:var(--violet-400)!important;padding:0!important}
.setup-close-quit-table{font-size:11px;color:var(--slate-300)}
.setup-close-quit-table ul{margin:0;padding-left:16px;display:grid;gap:4px}
.setup-close-quit-table p{margin:6px 0 0;color:var(--gray-400)}
.api-key-panel{display:grid;gap:8px;padding:12px;border:1px solid var(--violet-l22b);border-radius:10px;background:rgba(18,12,34,.6);font-size:12px;color:var(--gray-200)}
.api-key-panel header{display:flex;align-items:center;gap:8px}
.api-key-panel h4{margin:0;font:800 11px var(--vexa-font-mono);letter-spacing:.14em}
.api-key-panel button{background:var(--violet-l09);border:1px solid var(--violet-l22b);color:var(--gray-200);border-radius:8px;padding:5px 10px;font:700 11px var(--vexa-font-mono);cursor:pointer}
.api-key-panel button:disabled{opacity:.45;cursor:not-allowed}
.api-key-panel .key-toggle{margin-left:auto}
.api-key-source{color:var(--emerald-400);font:700 10px var(--vexa-font-mono)}
.api-key-editor{display:flex;gap:6px}
.api-key-editor input{flex:1;min-width:0;background:var(--violet-l06);border:1px solid var(--violet-l28);border-radius:8px;color:var(--gray-200);padding:6px 8px;font:12px var(--vexa-font-mono)}
.api-key-error{color:var(--red-400);font-size:11px}
.api-key-hint,.api-key-lines{color:var(--gray-400);font-size:11px;display:grid;gap:2px}
.api-key-mask{font:700 12px var(--vexa-font-mono);letter-spacing:.04em}
.api-key-chips{display:flex;flex-wrap:wrap;gap:4px}
.api-key-chips span{border:1px solid currentColor;border-radius:6px;padding:1px 6px;font:700 10px var(--vexa-font-mono)}
.api-key-proxy{display:grid;gap:3px;border-top:1px solid var(--violet-l22b);padding-top:8px}
.api-key-proxy code{color:var(--sky-300);font-size:11px;word-break:break-all}
.api-key-actions{display:flex;flex-wrap:wrap;gap:6px}
`;
