// The Burn Rate view's style sheet. Pulses step a few times a second and
// stop with the page's motion rules. Where the views paint on the CPU each
// step of a style animation is an update of the window of its own: there the
// trajectory's mode dot stands still, and the DEFCON ring's alarm flash and
// the panel's glow step with the panel's paced flash, without the glow's
// fade (a transition repaints the panel on every display frame it runs).
import { CPU_PAINTED_ROOT } from "../../../runtime/index";
import { type Glow, glowShadow } from "./panel-glow";

// The trajectory panel's glow, and its red one at levels 1-2.
export const ORBIT_GLOW: Glow = { color: "rgba(144,96,255,.12)", blur: 18, radius: 14 };
export const ORBIT_HOT_GLOW: Glow = { color: "rgba(239,68,68,.25)", blur: 22, radius: 14 };

export const BURN_STYLES = `
.burn-view{display:grid;gap:14px}
.defcon-holder{position:relative}
.defcon-panel{position:relative;overflow:hidden;border:1px solid;border-radius:14px;padding:16px;transition:box-shadow .2s}
.defcon-panel.scan::after{content:"";position:absolute;inset:0;pointer-events:none;background:repeating-linear-gradient(0deg,rgba(239,68,68,.05) 0 1px,transparent 1px 4px)}
.defcon-head{display:flex;align-items:center;gap:14px}
.defcon-ring{width:52px;height:52px;border-radius:50%;border:2px solid;display:flex;align-items:center;justify-content:center;font:800 22px var(--vexa-font-mono);flex:none}
.defcon-ring.flashing{animation:defcon-pulse .6s steps(3) infinite}
@keyframes defcon-pulse{50%{opacity:.45}}
${CPU_PAINTED_ROOT} .defcon-panel{transition:none}
${CPU_PAINTED_ROOT} .defcon-ring.flashing{animation:none}
${CPU_PAINTED_ROOT} .defcon-ring.flashing.dim{opacity:.45}
.defcon-title{display:grid;gap:3px;min-width:0;flex:1}
.defcon-title h2{margin:0;font:800 16px var(--vexa-font-mono);letter-spacing:.12em}
.defcon-title span{font:600 11px var(--vexa-font-mono);color:var(--slate-300)}
.defcon-velocity{display:grid;justify-items:end;text-align:right}
.defcon-velocity b{font:800 24px var(--vexa-font-mono)}
.defcon-velocity b.unavailable{font-size:13px;letter-spacing:.1em}
.defcon-velocity small{font:700 9px var(--vexa-font-mono);color:var(--slate-400);letter-spacing:.14em}
.defcon-bar{display:grid;grid-template-columns:repeat(5,1fr);gap:6px;margin-top:14px}
.defcon-bar i{height:6px;border-radius:3px;background:var(--violet-l14)}
.defcon-kill-banner{margin-top:14px;display:flex;align-items:center;justify-content:space-between;gap:10px;border:1px solid var(--red-500);background:rgba(239,68,68,.12);border-radius:10px;padding:10px 12px;font:800 12px var(--vexa-font-mono);color:var(--red-300)}
.burn-cut-providers{display:grid;gap:6px;margin:10px 0}
.burn-cut-provider{display:flex;align-items:center;justify-content:space-between;gap:10px;border:1px solid var(--red-500);background:rgba(239,68,68,.1);border-radius:10px;padding:8px 12px;color:var(--red-300);font:800 11px var(--vexa-font-mono);letter-spacing:.08em}
.burn-cut-provider button{background:var(--emerald-500);color:var(--green-l05);border:0;border-radius:8px;padding:5px 10px;font:800 10px var(--vexa-font-mono);cursor:pointer}
.defcon-kill-banner button{background:var(--emerald-500);color:var(--green-l05);border:0;border-radius:8px;padding:6px 12px;font:800 11px var(--vexa-font-mono);cursor:pointer}
.defcon-slider{margin-top:14px;display:grid;gap:6px}
.defcon-slider small{font:800 10px var(--vexa-font-mono);color:var(--red-300);letter-spacing:.14em}
.defcon-track{position:relative;height:44px;border-radius:22px;background:var(--red-l08);border:1px solid var(--red-900);overflow:hidden;user-select:none;touch-action:none}
.defcon-fill{position:absolute;left:0;top:0;bottom:0;background:linear-gradient(90deg,rgba(239,68,68,.15),rgba(239,68,68,.45))}
.defcon-track-text{position:absolute;inset:0;display:flex;align-items:center;justify-content:center;font:800 11px var(--vexa-font-mono);color:var(--red-400);letter-spacing:.12em;pointer-events:none}
.defcon-knob{position:absolute;top:1px;width:40px;height:40px;border-radius:50%;background:var(--red-500);color:var(--white);display:flex;align-items:center;justify-content:center;cursor:grab;box-shadow:0 0 14px var(--red-500-a80);touch-action:none}
.burn-backdrop{position:fixed;inset:0;z-index:60;background:rgba(3,2,8,.72);display:flex;align-items:center;justify-content:center}
.burn-dialog{width:min(440px,92vw);background:var(--violet-l07b);border:1px solid var(--red-900);border-radius:14px;padding:18px;display:grid;gap:8px;box-shadow:0 0 40px rgba(239,68,68,.25)}
.burn-dialog h3{margin:0;font:800 15px var(--vexa-font-mono);color:var(--red-300);letter-spacing:.12em}
.burn-dialog p{margin:0;font:600 11px var(--vexa-font-mono);color:var(--slate-300)}
.protocol-provider{display:grid;grid-template-columns:1fr auto auto;gap:10px;align-items:center;background:var(--violet-l10);border:1px solid var(--violet-l24);border-radius:8px;padding:8px 10px;color:var(--slate-200);font:700 12px var(--vexa-font-mono);cursor:pointer;text-align:left}
.protocol-provider b{color:var(--red-400)}
.protocol-global{background:var(--red-900);border:1px solid var(--red-500);color:var(--white);border-radius:8px;padding:10px;font:800 12px var(--vexa-font-mono);cursor:pointer}
.protocol-cancel,.pin-actions button:first-child{background:transparent;border:1px solid var(--violet-l24);color:var(--violet-300);border-radius:8px;padding:8px;font:700 11px var(--vexa-font-mono);cursor:pointer}
.burn-dialog.pin input{background:var(--violet-l04b);border:1px solid var(--violet-l24);border-radius:8px;color:var(--white);padding:10px;font:800 16px var(--vexa-font-mono);letter-spacing:.4em;text-align:center}
.pin-dots{display:flex;justify-content:center;gap:10px}
.pin-dots i{width:10px;height:10px;border-radius:50%;background:var(--violet-l20b)}
.pin-error{color:var(--red-400)!important}
.pin-note{color:var(--amber-300)!important;font-size:11px}
.pin-actions{display:grid;grid-template-columns:1fr 1fr;gap:8px}
.pin-actions button:last-child{border:0;border-radius:8px;padding:8px;color:var(--white);font:800 11px var(--vexa-font-mono);cursor:pointer}
.burn-dialog.shake-a{animation:pin-shake-a .4s}
.burn-dialog.shake-b{animation:pin-shake-b .4s}
@keyframes pin-shake-a{25%{transform:translateX(-8px)}75%{transform:translateX(8px)}}
@keyframes pin-shake-b{25%{transform:translateX(-8px)}75%{transform:translateX(8px)}}
.orbit-panel{background:rgba(12,8,24,.82);border:1px solid var(--violet-l20b);border-radius:${ORBIT_GLOW.radius}px;padding:14px;box-shadow:${glowShadow(ORBIT_GLOW)}}
.orbit-panel.hot{border-color:var(--red-900);box-shadow:${glowShadow(ORBIT_HOT_GLOW)}}
.orbit-panel.glow-drawn{position:relative;box-shadow:none}
.panel-glow{position:absolute;pointer-events:none}
.orbit-head{display:flex;align-items:center;gap:8px}
.orbit-head h3{margin:0;font:800 13px var(--vexa-font-mono);letter-spacing:.14em;color:var(--purple-200)}
.orbit-dot{width:8px;height:8px;border-radius:50%}
.orbit-dot.pulsing{animation:defcon-pulse 1.2s steps(3) infinite}
${CPU_PAINTED_ROOT} .orbit-dot.pulsing{animation:none}
.orbit-mode{margin-left:auto;font:800 10px var(--vexa-font-mono);letter-spacing:.12em}
.orbit-scopes{display:flex;flex-wrap:wrap;gap:4px;margin:8px 0}
.orbit-scopes button{background:var(--violet-l09);border:1px solid var(--violet-l22b);color:var(--violet-300);border-radius:6px;padding:2px 7px;font:700 10px var(--vexa-font-mono);cursor:pointer}
.orbit-scopes button.active{background:var(--violet-l22);color:var(--white);border-color:var(--violet-400)}
.orbit-canvas{padding:0}
.orbit-canvas canvas{display:block;border-radius:10px}
.orbit-legend{display:flex;flex-wrap:wrap;gap:12px;margin-top:8px;font:700 10px var(--vexa-font-mono);color:var(--slate-300)}
.orbit-legend-item{display:inline-flex;align-items:center;gap:5px}
.orbit-legend-item i{width:8px;height:8px;border-radius:50%}
.orbit-legend-item b{color:var(--purple-400)}
.orbit-legend-empty{color:var(--slate-400)}
.engine-panel{background:rgba(20,14,38,.72);border:1px solid var(--violet-l20b);border-radius:14px;padding:14px}
.engine-panel header{display:flex;align-items:baseline;gap:10px;margin-bottom:10px}
.engine-panel h3{margin:0;font:800 13px var(--vexa-font-mono);letter-spacing:.14em;color:var(--purple-200)}
.engine-panel header span{font:600 10px var(--vexa-font-mono);color:var(--slate-400)}
.engine-empty{font:800 12px var(--vexa-font-mono);color:var(--slate-400);letter-spacing:.12em}
.engine-grid{display:grid;grid-template-columns:repeat(auto-fill,minmax(220px,1fr));gap:10px}
.engine-card{border:1px solid var(--violet-l20b);border-radius:10px;padding:10px;background:var(--violet-l08b);display:grid;gap:8px;min-width:0}
.engine-card-head{display:grid;gap:2px}
.engine-card-head strong{font:800 13px var(--vexa-font-mono)}
.engine-card-head small{font:700 9px var(--vexa-font-mono);color:var(--slate-400);letter-spacing:.08em}
.engine-bar{height:6px;border-radius:3px;background:var(--violet-l14);overflow:hidden}
.engine-bar i{display:block;height:100%}
.engine-card dl{margin:0;display:grid;grid-template-columns:1fr 1fr;gap:6px}
.engine-card dt{font:700 9px var(--vexa-font-mono);color:var(--slate-400);letter-spacing:.08em}
.engine-card dd{margin:0;font:800 13px var(--vexa-font-mono);color:var(--slate-200)}
.engine-cost{display:flex;justify-content:space-between;font:700 10px var(--vexa-font-mono);color:var(--slate-400)}
.engine-cost b{color:var(--purple-400)}
`;
