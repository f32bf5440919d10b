// The terminal feed's style sheet. Where the views paint on the CPU its
// state dot and cursor stand still: each blink would be an update of the
// window of its own. There the box also holds its end in place as lines
// arrive, so a new line scrolls nothing: each scroll of the box has the
// engine show its overlay scrollbar and fade it out again, frame by frame.
// A reversed column makes the end the scroll origin, the lines keep their
// order inside one block, an auto margin keeps a short list at the top, and
// scroll anchoring stays off so the engine does not move the box itself.
import { CPU_PAINTED_ROOT } from "../../../runtime/index";

export const TERMINAL_STYLES = `
.terminal-feed{background:rgba(6,4,12,.9);border:1px solid var(--violet-l20b);border-radius:14px;padding:14px;display:grid;gap:10px}
.terminal-head{display:flex;align-items:center;justify-content:space-between;gap:10px}
.terminal-head h3{margin:0;font:800 13px var(--vexa-font-mono);letter-spacing:.14em;color:var(--purple-200)}
.terminal-head small{font:600 10px var(--vexa-font-mono);color:var(--slate-400)}
.terminal-state{display:inline-flex;align-items:center;gap:6px;font:800 11px var(--vexa-font-mono);letter-spacing:.12em}
.terminal-state i{width:8px;height:8px;border-radius:50%}
.terminal-state i.pulsing{animation:terminal-pulse 1.2s steps(3) infinite}
@keyframes terminal-pulse{50%{opacity:.35}}
.terminal-console{border:1px dashed var(--violet-l22b);border-radius:10px;padding:12px;display:grid;gap:4px;font:700 11px var(--vexa-font-mono);color:var(--slate-300)}
.terminal-console strong{letter-spacing:.14em;color:var(--purple-200)}
.terminal-console p{margin:0;font-weight:600;color:var(--slate-400)}
.terminal-tiles{display:grid;grid-template-columns:repeat(auto-fit,minmax(160px,1fr));gap:6px;margin-top:6px}
.terminal-tiles div{border:1px solid var(--violet-l20b);border-radius:8px;padding:6px 8px;display:grid;gap:2px}
.terminal-tiles b{font-size:9px;letter-spacing:.12em;color:var(--violet-400)}
.terminal-tiles span{font-size:10px;color:var(--slate-400)}
.terminal-box{height:220px;overflow-y:auto;background:var(--gray-l02);border:1px solid var(--violet-l14);border-radius:10px;padding:8px 10px;font:500 11px/1.6 var(--vexa-font-mono);color:var(--slate-300)}
.terminal-line{display:flex;gap:8px;align-items:baseline;white-space:nowrap}
.terminal-time{color:var(--slate-500)}
.terminal-tag{border:1px solid;border-radius:4px;padding:0 4px;font-size:9px;font-weight:800}
.terminal-level{font-weight:800}
.terminal-msg{white-space:normal;overflow-wrap:anywhere}
.terminal-cursor{color:var(--cyan-400);animation:terminal-pulse 1s steps(2) infinite}
${CPU_PAINTED_ROOT} .terminal-state i.pulsing,${CPU_PAINTED_ROOT} .terminal-cursor{animation:none}
${CPU_PAINTED_ROOT} .terminal-box{display:flex;flex-direction:column-reverse;overflow-anchor:none}
${CPU_PAINTED_ROOT} .terminal-scroll{margin-bottom:auto}
`;
