// The Session Replay view's own style sheet (classes prefixed sr-). A row's
// bar, latency and cost keep their columns whether or not the row has its
// cache and assistant badges before them. A row fades in as it enters; where the views paint on the CPU it shows at once:
// the fade would repaint the rows and the field under them on every frame of
// the engine for each call that arrives.
import { CPU_PAINTED_ROOT } from "../../../runtime/index";

export const REPLAY_STYLES = `
.sr-container{background:rgba(20,14,38,.72);border:1px solid var(--violet-l20b);border-radius:14px;padding:16px;display:grid;gap:12px}
.sr-header{display:flex;align-items:center;justify-content:space-between;gap:12px}
.sr-title{margin:0;font:800 16px var(--vexa-font-mono);letter-spacing:.16em;color:var(--purple-200)}
.sr-sub{margin:2px 0 0;font:600 11px var(--vexa-font-mono);color:var(--slate-400)}
.sr-play-btn{background:var(--violet-l22);border:1px solid var(--violet-400);color:var(--white);border-radius:8px;padding:8px 14px;font:800 11px var(--vexa-font-mono);cursor:pointer}
.sr-play-btn:disabled{opacity:.4;cursor:default}
.sr-body{display:grid;grid-template-columns:minmax(0,1fr) 280px;gap:12px;align-items:start}
@media (max-width:900px){.sr-body{grid-template-columns:1fr}}
.sr-timeline{max-height:500px;overflow-y:auto;display:grid;gap:4px;padding-right:4px}
.sr-row{display:grid;grid-template-columns:auto auto minmax(0,1fr) auto auto minmax(60px,120px) auto auto;align-items:center;gap:8px;background:var(--violet-l08b);border:1px solid var(--violet-l14);border-left:3px solid transparent;border-radius:8px;padding:6px 8px;color:var(--slate-200);font:600 11px var(--vexa-font-mono);text-align:left;cursor:pointer;animation:sr-in .25s ease-out both}
.sr-row.active{background:var(--violet-l16b);border-color:var(--violet-400)}
.sr-row.cached{border-left-color:var(--emerald-500)}
@keyframes sr-in{from{opacity:0}}
${CPU_PAINTED_ROOT} .sr-row{animation:none}
.sr-row-time{color:var(--slate-500)}
.sr-row-dot{width:8px;height:8px;border-radius:50%}
.sr-row-model{overflow:hidden;text-overflow:ellipsis;white-space:nowrap}
.sr-cache-badge,.sr-assist-badge{font-size:9px;font-weight:800;border-radius:4px;padding:0 4px}
.sr-cache-badge{color:var(--emerald-500);border:1px solid var(--emerald-500-a60)}
.sr-assist-badge{color:var(--sky-300);border:1px solid var(--sky-300-a60)}
.sr-row-bar-track{grid-column:6;height:5px;border-radius:3px;background:var(--violet-l14);overflow:hidden}
.sr-row-bar{display:block;height:100%;border-radius:3px}
.sr-row-latency{grid-column:7;color:var(--slate-300);min-width:56px;text-align:right}
.sr-row-cost{grid-column:8;min-width:72px;text-align:right;font-weight:800}
.sr-empty-state{border:1px dashed var(--violet-l22b);border-radius:10px;padding:20px;text-align:center}
.sr-empty-title{font:800 13px var(--vexa-font-mono);letter-spacing:.14em;color:var(--violet-300)}
.sr-empty-copy{margin:6px 0 0;font:600 11px var(--vexa-font-mono);color:var(--slate-400)}
.sr-detail{background:var(--violet-l08b);border:1px solid var(--violet-l20b);border-radius:10px;padding:12px;display:grid;gap:6px}
.sr-detail-model{font:800 14px var(--vexa-font-mono);color:var(--white);overflow-wrap:anywhere}
.sr-detail-project{font:600 11px var(--vexa-font-mono);color:var(--violet-400)}
.sr-detail-facts{margin:0;display:grid;gap:6px}
.sr-detail-fact{display:flex;justify-content:space-between;gap:8px}
.sr-detail-fact dt{font:700 9px var(--vexa-font-mono);color:var(--slate-400);letter-spacing:.1em}
.sr-detail-fact dd{margin:0;font:800 12px var(--vexa-font-mono);color:var(--slate-200)}
`;
