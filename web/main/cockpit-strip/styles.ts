// The in-app cockpit's style sheet (Strip and HUD). The scan line and pulses
// are decorative: they stop for reduced motion and while the page is hidden
// (the runtime's shared motion rules), and move in steps, each a repaint,
// rather than on every display frame; the scan line moves by transform, so a
// step costs no layout. Where views paint on the CPU the scan line and the
// pilot's idle pulse stop, and a ping steps on the paced grid (usePacedPulse)
// instead of animating.
import { CPU_PAINTED_ROOT } from "../../runtime/index";

export const COCKPIT_STYLES = `
.cockpit-strip{position:relative;overflow:hidden;display:flex;align-items:center;gap:10px;flex-wrap:wrap;padding:8px 12px;border:1px solid;border-radius:12px;background:rgba(8,14,12,.82);cursor:pointer;margin-bottom:14px;font:600 11px var(--vexa-font-mono)}
.cockpit-strip.posture-critical{background:rgba(40,8,8,.86)}
.strip-scan{position:absolute;top:0;bottom:0;width:30%;left:-30%;pointer-events:none;animation:strip-scan var(--strip-scan,12s) steps(100) infinite}
@keyframes strip-scan{to{transform:translateX(433.333%)}}
.strip-identity{display:flex;align-items:center;gap:8px}
.strip-pilot,.hud-pilot{width:9px;height:9px;border-radius:50%;display:inline-block;animation:strip-pulse 3.2s steps(4) infinite}
.strip-pilot.ping,.hud-pilot.ping{animation:strip-ping .35s ease-in-out 2}
@keyframes strip-pulse{50%{opacity:.45}}
@keyframes strip-ping{50%{transform:scale(1.9)}}
${CPU_PAINTED_ROOT} .strip-scan{display:none}
${CPU_PAINTED_ROOT} .strip-pilot,${CPU_PAINTED_ROOT} .hud-pilot{animation:none}
.strip-pilot.raised,.hud-pilot.raised{transform:scale(1.9)}
.strip-model,.strip-cell{display:flex;flex-direction:column;line-height:1.2}
.strip-model small,.strip-cell small{font-size:9px;letter-spacing:.1em;opacity:.7}
.strip-model b{font-size:12px}
.strip-defcon{flex-direction:row;gap:5px;align-items:center;border:1px solid;border-radius:8px;padding:2px 6px}
.strip-defcon.pulse,.hud-defcon.pulse{animation:strip-pulse 1s steps(3) infinite}
.strip-chip,.hud-chip{border:1px solid;border-radius:999px;padding:1px 8px;font:800 10px var(--vexa-font-mono)}
.hud-chip.red{color:var(--red-300);border-color:var(--red-500)}.hud-chip.amber{color:var(--amber-300);border-color:var(--amber-500)}.hud-chip.green{color:var(--emerald-200);border-color:var(--emerald-500)}
.cockpit-alert{display:inline-flex;flex-direction:column;border:1px solid;border-radius:8px;padding:2px 8px;font:800 10px var(--vexa-font-mono)}
.strip-actions{margin-left:auto;display:flex;gap:6px}
.strip-actions button{background:var(--green-l06);border:1px solid var(--green-l21);color:var(--emerald-200);border-radius:6px;padding:3px 9px;font:800 10px var(--vexa-font-mono);cursor:pointer}
.cockpit-hud{position:fixed;z-index:65;min-width:320px;max-width:560px;background:rgba(6,10,14,.94);border:1px solid;border-radius:12px;padding:8px 10px;color:var(--gray-200);font:600 11px var(--vexa-font-mono);box-shadow:0 12px 40px var(--black-aaa);animation:hud-in .2s ease-out;user-select:none;cursor:grab}
@keyframes hud-in{from{opacity:0;transform:translateY(-4px)}}
.hud-head{display:flex;align-items:center;gap:7px;flex-wrap:wrap}
.hud-model{color:var(--slate-50);max-width:160px;overflow:hidden;text-overflow:ellipsis;white-space:nowrap}
.hud-badge{border:1px solid var(--slate-700);border-radius:999px;padding:0 6px;font-size:9px}
.hud-controls{margin-left:auto;display:flex;gap:4px;align-items:center;cursor:default}
.hud-controls button{background:var(--slate-900);border:1px solid var(--slate-700);color:var(--gray-200);border-radius:6px;padding:2px 6px;font:700 10px var(--vexa-font-mono);cursor:pointer}
.hud-controls button:disabled{opacity:.5;cursor:not-allowed}
.hud-controls input{width:60px}
.hud-main{display:flex;gap:10px;flex-wrap:wrap;align-items:center;margin-top:8px}
.hud-budget{display:grid;gap:2px;min-width:110px}
.hud-bar{display:block;height:4px;border-radius:2px;background:var(--white-a14);overflow:hidden}
.hud-bar i{display:block;height:100%}
.hud-gauge{display:flex;flex-direction:column;align-items:center;font-size:9px}
.hud-gauge-text{font:800 10px var(--vexa-font-mono)}
.hud-defcon{display:flex;flex-direction:column;align-items:center;border:1px solid;border-radius:8px;padding:2px 6px}
.hud-cell{display:flex;flex-direction:column}
.hud-cell small{font-size:9px;opacity:.7}
.hud-expanded{margin-top:8px;border-top:1px solid var(--slate-800);padding-top:6px;display:grid;gap:3px}
.hud-row{display:flex;justify-content:space-between;gap:12px}
.hud-demo-note{margin:4px 0 0;color:var(--purple-300);font-size:10px}
.motion-paused,.motion-paused *{animation-play-state:paused!important}
@media (prefers-reduced-motion: reduce){.cockpit-strip,.cockpit-strip *,.cockpit-hud,.cockpit-hud *{animation:none!important;transition:none!important}}
`;
