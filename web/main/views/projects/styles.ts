// The Projects view's styles and animations.
export const NEXUS_STYLES = `
.nexus{display:flex;flex-direction:column;height:calc(100vh - 120px);min-height:480px;font-family:"Outfit",system-ui,sans-serif;color:#e5e7eb;gap:10px}
.nexus-head{display:flex;align-items:center;gap:16px;flex-wrap:wrap}
.nexus-title{font:800 20px "JetBrains Mono",monospace;letter-spacing:.18em;margin:0;background:linear-gradient(90deg,#c4b5fd,#22d3ee);-webkit-background-clip:text;background-clip:text;color:transparent}
.nexus-tabs{display:flex;gap:4px}
.nexus-tabs button,.nexus-btn{background:#120c22;border:1px solid #2e2250;color:#c4b5fd;border-radius:8px;padding:6px 12px;font:700 11px "JetBrains Mono",monospace;letter-spacing:.08em;cursor:pointer}
.nexus-tabs button[aria-selected="true"]{background:#2e1065;color:#fff;border-color:#7c3aed}
.nexus-btn:disabled{opacity:.45;cursor:not-allowed}
.nexus-btn.primary{background:linear-gradient(90deg,#7c3aed,#2563eb);color:#fff;border:0}
.nexus-btn.danger{border-color:#7f1d1d;color:#fca5a5}
.nexus-stats{display:flex;gap:10px;margin-left:auto}
.nexus-stat{background:#0d0820;border:1px solid #241a44;border-radius:10px;padding:6px 12px;min-width:92px}
.nexus-stat small{display:block;font:600 9px "JetBrains Mono",monospace;letter-spacing:.14em;color:#8b7fb5}
.nexus-stat b{font:800 16px "JetBrains Mono",monospace}
.nexus-stat i{display:block;font:500 10px "JetBrains Mono",monospace;color:#8b7fb5;font-style:normal}
.nexus-body{position:relative;flex:1;min-height:0;display:flex;gap:16px}
.nexus-map{position:relative;flex:1;min-width:0;border:1px solid #241a44;border-radius:14px;overflow:hidden;background:#05030c}
.nexus-map canvas{display:block;width:100%;height:100%;cursor:crosshair}
.nexus-foot{display:flex;justify-content:space-between;font:600 10px "JetBrains Mono",monospace;letter-spacing:.12em;color:#6b5f99}
.nexus-error{color:#fca5a5;font:600 12px "JetBrains Mono",monospace}
.nexus-grid{flex:1;overflow:auto;display:grid;grid-template-columns:repeat(auto-fill,minmax(250px,1fr));gap:12px;align-content:start;padding-right:4px}
.nexus-card{background:#0d0820;border:1px solid #241a44;border-radius:14px;padding:14px;cursor:pointer;animation:nexus-fade .35s ease both;display:flex;flex-direction:column;gap:8px}
.nexus-card.inactive{opacity:.55}
.nexus-card header{display:flex;align-items:center;gap:10px}
.nexus-card header div{flex:1;min-width:0}
.nexus-card h4{margin:0;font:800 13px "JetBrains Mono",monospace;letter-spacing:.06em;overflow:hidden;text-overflow:ellipsis}
.nexus-card small{font:500 10px "JetBrains Mono",monospace;color:#8b7fb5}
.nexus-figs{display:grid;grid-template-columns:repeat(3,1fr);gap:6px}
.nexus-figs span{font:600 9px "JetBrains Mono",monospace;color:#8b7fb5;letter-spacing:.1em}
.nexus-figs b{display:block;font:800 13px "JetBrains Mono",monospace;color:#e5e7eb}
.nexus-bar{height:5px;border-radius:3px;background:#1e1636;overflow:hidden}
.nexus-bar i{display:block;height:100%;background:linear-gradient(90deg,#22c55e,#a855f7)}
.nexus-bar i.hot{background:linear-gradient(90deg,#f97316,#ef4444)}
.nexus-chip{display:inline-block;font:700 9px "JetBrains Mono",monospace;padding:2px 6px;border-radius:6px;border:1px solid #2e2250;margin:0 4px 4px 0}
.nexus-spawn-tile{border:1px dashed #4c1d95;border-radius:14px;display:flex;align-items:center;justify-content:center;min-height:180px;font:800 13px "JetBrains Mono",monospace;color:#a78bfa;letter-spacing:.16em;background:none;cursor:pointer}
.nexus-emblem{font-family:"Vexa Emoji","Outfit",sans-serif;display:inline-flex;align-items:center;justify-content:center;flex:none;color:#fff;overflow:hidden}
.nexus-emblem img{width:100%;height:100%;object-fit:cover}
.nexus-toggle{font:800 10px "JetBrains Mono",monospace;border-radius:999px;padding:3px 10px;border:1px solid;cursor:pointer;background:none}
.nexus-toggle.on{color:#34d399;border-color:#065f46}
.nexus-toggle.off{color:#f87171;border-color:#7f1d1d}
.nexus-dock{background:#0b0718;border:1px solid #241a44;border-radius:14px;overflow:hidden;display:flex;flex-direction:column}
.nexus-dock.floating,.nexus-dock.grid{position:absolute;right:8px;top:8px;bottom:8px;z-index:5;box-shadow:0 12px 40px #000a}
.nexus-rail{display:flex;flex-direction:column;align-items:center;gap:10px;padding:10px 4px}
.nexus-panel{overflow:auto;padding:14px;display:flex;flex-direction:column;gap:12px}
.nexus-panel section{background:#0d0820;border:1px solid #1f1738;border-radius:10px;padding:10px}
.nexus-panel h5{margin:0 0 8px;font:800 10px "JetBrains Mono",monospace;letter-spacing:.16em;color:#a78bfa}
.nexus-panel p{margin:4px 0;font-size:12px;color:#c4b5fd}
.nexus-row{display:flex;align-items:center;justify-content:space-between;gap:8px;flex-wrap:wrap}
.nexus-kv{display:grid;grid-template-columns:repeat(4,1fr);gap:6px}
.nexus-kv span{font:600 9px "JetBrains Mono",monospace;color:#8b7fb5}
.nexus-kv b{display:block;font:800 12px "JetBrains Mono",monospace;color:#e5e7eb}
.nexus-panel input[type=text],.nexus-panel input[type=password],.nexus-panel input[type=number],.nexus-dialog input[type=text],.nexus-dialog input[type=number]{background:#05030c;border:1px solid #2e2250;border-radius:6px;color:#e5e7eb;padding:5px 8px;font:500 12px "JetBrains Mono",monospace;min-width:0}
.nexus-key{border-top:1px solid #1f1738;padding-top:8px;margin-top:8px}
.nexus-key:first-of-type{border-top:0;margin-top:0;padding-top:0}
.nexus-badge{font:800 9px "JetBrains Mono",monospace;letter-spacing:.1em;padding:2px 6px;border-radius:6px;background:#1e1636;color:#c4b5fd}
.nexus-ok{color:#34d399}.nexus-bad{color:#f87171}
.nexus-actions{display:flex;flex-wrap:wrap;gap:6px}
.nexus-backdrop{position:fixed;inset:0;background:#000b;z-index:40;display:flex;align-items:center;justify-content:center}
.nexus-dialog{background:#0b0718;border:1px solid #4c1d95;border-radius:16px;padding:20px;width:min(640px,92vw);max-height:90vh;overflow:auto;display:flex;flex-direction:column;gap:12px}
.nexus-dialog h3{margin:0;font:800 16px "JetBrains Mono",monospace;letter-spacing:.16em}
.nexus-dialog label,.nexus-dialog .nexus-field{font:700 10px "JetBrains Mono",monospace;letter-spacing:.14em;color:#8b7fb5;display:flex;flex-direction:column;gap:6px}
.nexus-picks{display:flex;flex-wrap:wrap;gap:6px}
.nexus-picks button{background:#120c22;border:1px solid #2e2250;color:#e5e7eb;border-radius:8px;padding:6px 9px;cursor:pointer;font:600 12px "Outfit",sans-serif}
.nexus-picks button[aria-pressed="true"]{border-color:#a855f7;background:#2e1065}
.nexus-provider-pick{border:1px solid #241a44;border-radius:10px;padding:8px}
@keyframes nexus-fade{from{opacity:0;transform:translateY(6px)}to{opacity:1;transform:none}}
@media (prefers-reduced-motion: reduce){.nexus-card{animation:none}}
`;
