// The checklist's and the key panel's style sheet.
export const SETUP_STYLES = `
.live-setup{display:grid;gap:10px;padding:14px 16px;margin-bottom:14px;border:1px solid #2E2250;border-radius:12px}
.live-setup header{display:flex;align-items:center;gap:10px}
.live-setup h3{margin:0;font:800 13px "JetBrains Mono",monospace;letter-spacing:.16em;color:#E5E7EB}
.setup-count{font:700 12px "JetBrains Mono",monospace;color:#A78BFA}
.live-setup button{background:#120C22;border:1px solid #2E2250;color:#E5E7EB;border-radius:8px;padding:5px 10px;font:700 11px "JetBrains Mono",monospace;cursor:pointer}
.setup-hide{margin-left:auto}
.setup-bar{height:4px;border-radius:2px;background:rgba(255,255,255,.08);overflow:hidden}
.setup-bar i{display:block;height:100%;background:linear-gradient(90deg,#7C3AED,#34D399);transition:width .6s ease}
.setup-steps{list-style:none;margin:0;padding:0;display:grid;gap:8px}
.setup-steps>li{display:flex;align-items:flex-start;gap:10px}
.setup-check{flex:none;width:18px;height:18px;border-radius:50%;border:1px solid #4B3F72;display:flex;align-items:center;justify-content:center;font-size:11px;color:#0B0716}
.setup-steps>li.done .setup-check{background:#34D399;border-color:#34D399}
.setup-steps>li.done strong{color:#9CA3AF;text-decoration:line-through}
.setup-text{flex:1;display:grid;gap:3px;min-width:0}
.setup-text strong{font-size:13px;color:#E5E7EB}
.setup-text small{font-size:11px;color:#9CA3AF}
.setup-snippet{display:flex!important;justify-content:space-between;gap:10px;text-align:left;max-width:100%}
.setup-snippet code{overflow:hidden;text-overflow:ellipsis;white-space:nowrap;color:#7DD3FC}
.setup-howto{margin:2px 0 0;padding-left:18px;font-size:11px;color:#CBD5E1;display:grid;gap:2px}
.setup-close-quit{justify-self:start;background:transparent!important;border-color:transparent!important;color:#A78BFA!important;padding:0!important}
.setup-close-quit-table{font-size:11px;color:#CBD5E1}
.setup-close-quit-table ul{margin:0;padding-left:16px;display:grid;gap:4px}
.setup-close-quit-table p{margin:6px 0 0;color:#9CA3AF}
.api-key-panel{display:grid;gap:8px;padding:12px;border:1px solid #2E2250;border-radius:10px;background:rgba(18,12,34,.6);font-size:12px;color:#E5E7EB}
.api-key-panel header{display:flex;align-items:center;gap:8px}
.api-key-panel h4{margin:0;font:800 11px "JetBrains Mono",monospace;letter-spacing:.14em}
.api-key-panel button{background:#120C22;border:1px solid #2E2250;color:#E5E7EB;border-radius:8px;padding:5px 10px;font:700 11px "JetBrains Mono",monospace;cursor:pointer}
.api-key-panel button:disabled{opacity:.45;cursor:not-allowed}
.api-key-panel .key-toggle{margin-left:auto}
.api-key-source{color:#34D399;font:700 10px "JetBrains Mono",monospace}
.api-key-editor{display:flex;gap:6px}
.api-key-editor input{flex:1;min-width:0;background:#0B0716;border:1px solid #3B2D63;border-radius:8px;color:#E5E7EB;padding:6px 8px;font:12px "JetBrains Mono",monospace}
.api-key-error{color:#F87171;font-size:11px}
.api-key-hint,.api-key-lines{color:#9CA3AF;font-size:11px;display:grid;gap:2px}
.api-key-mask{font:700 12px "JetBrains Mono",monospace;letter-spacing:.04em}
.api-key-chips{display:flex;flex-wrap:wrap;gap:4px}
.api-key-chips span{border:1px solid currentColor;border-radius:6px;padding:1px 6px;font:700 10px "JetBrains Mono",monospace}
.api-key-proxy{display:grid;gap:3px;border-top:1px solid #2E2250;padding-top:8px}
.api-key-proxy code{color:#7DD3FC;font-size:11px;word-break:break-all}
.api-key-actions{display:flex;flex-wrap:wrap;gap:6px}
`;
