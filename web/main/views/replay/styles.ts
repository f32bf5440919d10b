// The Session Replay view's own style sheet (classes prefixed sr-).
export const REPLAY_STYLES = `
.sr-container{background:rgba(20,14,38,.72);border:1px solid #2A1F48;border-radius:14px;padding:16px;display:grid;gap:12px}
.sr-header{display:flex;align-items:center;justify-content:space-between;gap:12px}
.sr-title{margin:0;font:800 16px "JetBrains Mono",monospace;letter-spacing:.16em;color:#E9D5FF}
.sr-sub{margin:2px 0 0;font:600 11px "JetBrains Mono",monospace;color:#94A3B8}
.sr-play-btn{background:#2A1D55;border:1px solid #A78BFA;color:#fff;border-radius:8px;padding:8px 14px;font:800 11px "JetBrains Mono",monospace;cursor:pointer}
.sr-play-btn:disabled{opacity:.4;cursor:default}
.sr-body{display:grid;grid-template-columns:minmax(0,1fr) 280px;gap:12px;align-items:start}
@media (max-width:900px){.sr-body{grid-template-columns:1fr}}
.sr-timeline{max-height:500px;overflow-y:auto;display:grid;gap:4px;padding-right:4px}
.sr-row{display:grid;grid-template-columns:auto auto minmax(0,1fr) auto auto minmax(60px,120px) auto auto;align-items:center;gap:8px;background:#0F0A1E;border:1px solid #1E1633;border-left:3px solid transparent;border-radius:8px;padding:6px 8px;color:#E2E8F0;font:600 11px "JetBrains Mono",monospace;text-align:left;cursor:pointer;animation:sr-in .25s ease-out both}
.sr-row.active{background:#1D1440;border-color:#A78BFA}
.sr-row.cached{border-left-color:#10B981}
@keyframes sr-in{from{opacity:0}}
.sr-row-time{color:#64748B}
.sr-row-dot{width:8px;height:8px;border-radius:50%}
.sr-row-model{overflow:hidden;text-overflow:ellipsis;white-space:nowrap}
.sr-cache-badge,.sr-assist-badge{font-size:9px;font-weight:800;border-radius:4px;padding:0 4px}
.sr-cache-badge{color:#10B981;border:1px solid #10B98160}
.sr-assist-badge{color:#7DD3FC;border:1px solid #7DD3FC60}
.sr-row-bar-track{height:5px;border-radius:3px;background:#1E1633;overflow:hidden}
.sr-row-bar{display:block;height:100%;border-radius:3px}
.sr-row-latency{color:#CBD5E1;min-width:56px;text-align:right}
.sr-row-cost{min-width:72px;text-align:right;font-weight:800}
.sr-empty-state{border:1px dashed #2E2250;border-radius:10px;padding:20px;text-align:center}
.sr-empty-title{font:800 13px "JetBrains Mono",monospace;letter-spacing:.14em;color:#C4B5FD}
.sr-empty-copy{margin:6px 0 0;font:600 11px "JetBrains Mono",monospace;color:#94A3B8}
.sr-detail{background:#0F0A1E;border:1px solid #2A1F48;border-radius:10px;padding:12px;display:grid;gap:6px}
.sr-detail-model{font:800 14px "JetBrains Mono",monospace;color:#fff;overflow-wrap:anywhere}
.sr-detail-project{font:600 11px "JetBrains Mono",monospace;color:#A78BFA}
.sr-detail-facts{margin:0;display:grid;gap:6px}
.sr-detail-fact{display:flex;justify-content:space-between;gap:8px}
.sr-detail-fact dt{font:700 9px "JetBrains Mono",monospace;color:#94A3B8;letter-spacing:.1em}
.sr-detail-fact dd{margin:0;font:800 12px "JetBrains Mono",monospace;color:#E2E8F0}
`;
