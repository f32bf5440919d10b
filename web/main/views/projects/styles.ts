// The Projects view's styles and animations.
export const NEXUS_STYLES = `
.nexus{display:flex;flex-direction:column;height:calc(100vh - 120px);min-height:480px;font-family:var(--vexa-font-sans);color:var(--gray-200);gap:10px}
.nexus-head{display:flex;align-items:center;gap:16px;flex-wrap:wrap}
.nexus-title{font:800 20px var(--vexa-font-mono);letter-spacing:.18em;margin:0;background:linear-gradient(90deg,var(--violet-300),var(--cyan-400));-webkit-background-clip:text;background-clip:text;color:transparent}
.nexus-tabs{display:flex;gap:4px}
.nexus-tabs button,.nexus-btn{background:var(--violet-l09);border:1px solid var(--violet-l22b);color:var(--violet-300);border-radius:8px;padding:6px 12px;font:700 11px var(--vexa-font-mono);letter-spacing:.08em;cursor:pointer}
.nexus-tabs button[aria-selected="true"]{background:var(--violet-950);color:var(--white);border-color:var(--violet-600)}
.nexus-btn:disabled{opacity:.45;cursor:not-allowed}
.nexus-btn.primary{background:linear-gradient(90deg,var(--violet-600),var(--blue-600));color:var(--white);border:0}
.nexus-btn.danger{border-color:var(--red-900);color:var(--red-300)}
.nexus-stats{display:flex;gap:10px;margin-left:auto}
.nexus-stat{background:var(--violet-l08);border:1px solid var(--violet-l18b);border-radius:10px;padding:6px 12px;min-width:92px}
.nexus-stat small{display:block;font:600 9px var(--vexa-font-mono);letter-spacing:.14em;color:var(--violet-l60)}
.nexus-stat b{font:800 16px var(--vexa-font-mono)}
.nexus-stat i{display:block;font:500 10px var(--vexa-font-mono);color:var(--violet-l60);font-style:normal}
.nexus-body{position:relative;flex:1;min-height:0;display:flex;gap:16px}
.nexus-map{position:relative;flex:1;min-width:0;border:1px solid var(--violet-l18b);border-radius:14px;overflow:hidden;background:var(--gray-l03)}
.nexus-map canvas{display:block;width:100%;height:100%;cursor:crosshair}
.nexus-foot{display:flex;justify-content:space-between;font:600 10px var(--vexa-font-mono);letter-spacing:.12em;color:var(--violet-l49)}
.nexus-error{color:var(--red-300);font:600 12px var(--vexa-font-mono)}
.nexus-grid{flex:1;overflow:auto;display:grid;grid-template-columns:repeat(auto-fill,minmax(250px,1fr));gap:12px;align-content:start;padding-right:4px}
.nexus-card{background:var(--violet-l08);border:1px solid var(--violet-l18b);border-radius:14px;padding:14px;cursor:pointer;animation:nexus-fade .35s ease both;display:flex;flex-direction:column;gap:8px}
.nexus-card.inactive{opacity:.55}
.nexus-card header{display:flex;align-items:center;gap:10px}
.nexus-card header div{flex:1;min-width:0}
.nexus-card h4{margin:0;font:800 13px var(--vexa-font-mono);letter-spacing:.06em;overflow:hidden;text-overflow:ellipsis}
.nexus-card small{font:500 10px var(--vexa-font-mono);color:var(--violet-l60)}
.nexus-figs{display:grid;grid-template-columns:repeat(3,1fr);gap:6px}
.nexus-figs span{font:600 9px var(--vexa-font-mono);color:var(--violet-l60);letter-spacing:.1em}
.nexus-figs b{display:block;font:800 13px var(--vexa-font-mono);color:var(--gray-200)}
.nexus-bar{height:5px;border-radius:3px;background:var(--violet-l15);overflow:hidden}
.nexus-bar i{display:block;height:100%;background:linear-gradient(90deg,var(--green-500),var(--purple-500))}
.nexus-bar i.hot{background:linear-gradient(90deg,var(--orange-500),var(--red-500))}
.nexus-chip{display:inline-block;font:700 9px var(--vexa-font-mono);padding:2px 6px;border-radius:6px;border:1px solid var(--violet-l22b);margin:0 4px 4px 0}
.nexus-spawn-tile{border:1px dashed var(--violet-900);border-radius:14px;display:flex;align-items:center;justify-content:center;min-height:180px;font:800 13px var(--vexa-font-mono);color:var(--violet-400);letter-spacing:.16em;background:none;cursor:pointer}
.nexus-emblem{font-family:var(--vexa-font-emblem);display:inline-flex;align-items:center;justify-content:center;flex:none;color:var(--white);overflow:hidden}
.nexus-emblem img{width:100%;height:100%;object-fit:cover}
.nexus-toggle{font:800 10px var(--vexa-font-mono);border-radius:999px;padding:3px 10px;border:1px solid;cursor:pointer;background:none}
.nexus-toggle.on{color:var(--emerald-400);border-color:var(--emerald-800)}
.nexus-toggle.off{color:var(--red-400);border-color:var(--red-900)}
.nexus-dock{background:var(--violet-l06b);border:1px solid var(--violet-l18b);border-radius:14px;overflow:hidden;display:flex;flex-direction:column}
.nexus-dock.floating,.nexus-dock.grid{position:absolute;right:8px;top:8px;bottom:8px;z-index:5;box-shadow:0 12px 40px var(--black-aaa)}
.nexus-rail{display:flex;flex-direction:column;align-items:center;gap:10px;padding:10px 4px}
.nexus-panel{overflow:auto;padding:14px;display:flex;flex-direction:column;gap:12px}
.nexus-panel section{background:var(--violet-l08);border:1px solid var(--violet-l15b);border-radius:10px;padding:10px}
.nexus-panel h5{margin:0 0 8px;font:800 10px var(--vexa-font-mono);letter-spacing:.16em;color:var(--violet-400)}
.nexus-panel p{margin:4px 0;font-size:12px;color:var(--violet-300)}
.nexus-row{display:flex;align-items:center;justify-content:space-between;gap:8px;flex-wrap:wrap}
.nexus-kv{display:grid;grid-template-columns:repeat(4,1fr);gap:6px}
.nexus-kv span{font:600 9px var(--vexa-font-mono);color:var(--violet-l60)}
.nexus-kv b{display:block;font:800 12px var(--vexa-font-mono);color:var(--gray-200)}
.nexus-panel input[type=text],.nexus-panel input[type=password],.nexus-panel input[type=number],.nexus-dialog input[type=text],.nexus-dialog input[type=number]{background:var(--gray-l03);border:1px solid var(--violet-l22b);border-radius:6px;color:var(--gray-200);padding:5px 8px;font:500 12px var(--vexa-font-mono);min-width:0}
.nexus-key{border-top:1px solid var(--violet-l15b);padding-top:8px;margin-top:8px}
.nexus-key:first-of-type{border-top:0;margin-top:0;padding-top:0}
.nexus-badge{font:800 9px var(--vexa-font-mono);letter-spacing:.1em;padding:2px 6px;border-radius:6px;background:var(--violet-l15);color:var(--violet-300)}
.nexus-ok{color:var(--emerald-400)}.nexus-bad{color:var(--red-400)}
.nexus-actions{display:flex;flex-wrap:wrap;gap:6px}
.nexus-backdrop{position:fixed;inset:0;background:var(--black-abb);z-index:40;display:flex;align-items:center;justify-content:center}
.nexus-dialog{background:var(--violet-l06b);border:1px solid var(--violet-900);border-radius:16px;padding:20px;width:min(640px,92vw);max-height:90vh;overflow:auto;display:flex;flex-direction:column;gap:12px}
.nexus-dialog h3{margin:0;font:800 16px var(--vexa-font-mono);letter-spacing:.16em}
.nexus-dialog label,.nexus-dialog .nexus-field{font:700 10px var(--vexa-font-mono);letter-spacing:.14em;color:var(--violet-l60);display:flex;flex-direction:column;gap:6px}
.nexus-picks{display:flex;flex-wrap:wrap;gap:6px}
.nexus-picks button{background:var(--violet-l09);border:1px solid var(--violet-l22b);color:var(--gray-200);border-radius:8px;padding:6px 9px;cursor:pointer;font:600 12px var(--vexa-font-sans)}
.nexus-picks button[aria-pressed="true"]{border-color:var(--purple-500);background:var(--violet-950)}
.nexus-provider-pick{border:1px solid var(--violet-l18b);border-radius:10px;padding:8px}
@keyframes nexus-fade{from{opacity:0;transform:translateY(6px)}to{opacity:1;transform:none}}
@media (prefers-reduced-motion: reduce){.nexus-card{animation:none}}
`;
