// The mini bar's style sheet, installed once by the page: the shell base and
// the material, form, border and focus classes the shell descriptor names,
// the forms' shared pieces, and the pulses (all still under reduced motion).
import { FIT_TEXT_CSS } from "../../modules/cockpit-surface-capabilities/index";

const CSS = `
.vexa-mini-shell{position:relative;display:flex;align-items:center;height:56px;width:100%;box-sizing:border-box;overflow:hidden;color:var(--slate-200);user-select:none;-webkit-app-region:drag;--vexa-mini-rim:rgba(255,255,255,0.10);--vexa-mini-frame:rgba(255,255,255,0.08);--vexa-mini-accent:var(--indigo-300);--vexa-mini-secondary:var(--cyan-300);--vexa-mini-edge:rgba(165,180,252,0.22);border:1px solid var(--vexa-mini-frame)}
.vexa-mini-shell button{-webkit-app-region:no-drag}
.vexa-mini-scrim{position:absolute;inset:0;pointer-events:none}
.vexa-mini-content{position:relative;display:flex;align-items:center;gap:6px;width:100%;height:100%;padding:0 6px 0 12px;box-sizing:border-box;transition:opacity .28s ease}
.vexa-mini-content.faded{opacity:0}
[data-mini-bar="prism"]>.vexa-mini-content{gap:4px}
.vexa-mini-material::before{content:"";position:absolute;inset:0;pointer-events:none;mix-blend-mode:screen;opacity:.58;background:radial-gradient(90% 120% at 50% -30%,rgba(226,232,255,0.16),rgba(226,232,255,0) 60%),radial-gradient(40% 90% at 0% 0%,rgba(103,232,249,0.10),rgba(103,232,249,0) 70%),radial-gradient(40% 90% at 100% 100%,rgba(167,139,250,0.10),rgba(167,139,250,0) 70%)}
.vexa-mini-material::after{content:"";position:absolute;inset:0;pointer-events:none;border-radius:inherit;opacity:.74;box-shadow:inset 0 0 0 1px var(--vexa-mini-rim)}
.vexa-mini-bg-liquid{backdrop-filter:blur(26px) saturate(165%) contrast(112%) brightness(1.05);-webkit-backdrop-filter:blur(26px) saturate(165%) contrast(112%) brightness(1.05)}
.vexa-mini-bg-frosted{backdrop-filter:blur(30px) saturate(154%) contrast(108%) brightness(1.07);-webkit-backdrop-filter:blur(30px) saturate(154%) contrast(108%) brightness(1.07)}
.vexa-mini-bg-clear{backdrop-filter:blur(10px) saturate(132%) brightness(1.06);-webkit-backdrop-filter:blur(10px) saturate(132%) brightness(1.06)}
.vexa-mini-border-off{--vexa-mini-rim:transparent;--vexa-mini-frame:transparent}
.vexa-mini-border-subtle{--vexa-mini-rim:rgba(255,255,255,0.12);--vexa-mini-frame:rgba(255,255,255,0.10)}
.vexa-mini-border-accent{--vexa-mini-rim:rgba(103,232,249,0.30);--vexa-mini-frame:rgba(103,232,249,0.22)}
.vexa-mini-border-glow-edge{--vexa-mini-rim:rgba(191,219,254,0.42);--vexa-mini-frame:rgba(191,219,254,0.30)}
.vexa-mini-focus-glow{--vexa-mini-rim:rgba(196,181,253,0.46);--vexa-mini-frame:rgba(196,181,253,0.32)}
.vexa-mini-form-default{border-radius:12px}
.vexa-mini-form-aura{--vexa-mini-accent:var(--violet-300);--vexa-mini-secondary:var(--cyan-300);--vexa-mini-edge:rgba(196,181,253,0.28)}
.vexa-mini-form-vector{border-radius:10px;--vexa-mini-accent:var(--cyan-300);--vexa-mini-secondary:var(--indigo-300);--vexa-mini-edge:rgba(103,232,249,0.30)}
.vexa-mini-form-horizon{border-radius:14px;--vexa-mini-accent:var(--sky-300);--vexa-mini-secondary:var(--amber-300);--vexa-mini-edge:rgba(125,211,252,0.26)}
.vexa-mini-form-prism{border-radius:14px;--vexa-mini-accent:var(--slate-200);--vexa-mini-secondary:var(--indigo-300);--vexa-mini-edge:rgba(226,232,240,0.20)}
.vexa-mini-sep{width:1px;align-self:stretch;margin:10px 0;background:rgba(255,255,255,0.08);flex-shrink:0}
.vexa-mini-small{font-size:8px;letter-spacing:.12em;color:rgba(255,255,255,0.42);font-weight:600;white-space:nowrap}
.vexa-mini-value{font-weight:700;white-space:nowrap}
.vexa-mini-btn{font-family:inherit;font-size:8px;font-weight:700;letter-spacing:.1em;color:rgba(255,255,255,0.72);background:rgba(255,255,255,0.05);border:1px solid rgba(255,255,255,0.12);border-radius:4px;padding:1px 6px;cursor:pointer}
.vexa-mini-chip{flex-shrink:0;font-size:9px;font-weight:700;border:1px solid;border-radius:5px;padding:2px 6px;max-width:88px;white-space:normal;text-align:center;line-height:1.15}
.vexa-mini-lane{flex-shrink:0;min-width:0;display:flex;flex-direction:column;justify-content:center}
.vexa-mini-flex-lane{flex-grow:0;flex-shrink:1}
.vexa-mini-models{flex:0 1 auto;display:flex;flex-direction:column;justify-content:center;gap:1px}
.vexa-mini-model{min-width:0;display:flex;flex-direction:column;line-height:1}
.vexa-mini-spend-row{display:flex;gap:4px;align-items:baseline;min-width:0}
.vexa-mini-scope-line{display:flex;gap:4px;align-items:baseline;min-width:0}
.vexa-mini-scope-line>.vexa-fit,.vexa-mini-spend-row>.vexa-fit{flex:1 1 0}
.vexa-mini-hero{font-weight:800;line-height:1.2}
.vexa-mini-badge{border-radius:8px;padding:0 5px;background:rgba(255,255,255,0.08)}
.vexa-mini-pulse{animation:vexa-mini-pulse 2.4s ease-in-out infinite}
.vexa-mini-ping{animation:vexa-mini-ping .36s ease-out 2}
.vexa-mini-fast-pulse{animation:vexa-mini-pulse 1.1s ease-in-out infinite}
.vexa-mini-rail{position:absolute;inset:0;display:flex;align-items:center;gap:14px;padding:0 14px;white-space:nowrap;pointer-events:none;animation:vexa-mini-rail-fade var(--vexa-mini-rail-ms,2700ms) ease-in-out 1 both}
.vexa-mini-rail-dot{width:6px;height:6px;border-radius:50%;display:inline-block;margin-right:5px}
@keyframes vexa-mini-pulse{0%,100%{opacity:1}50%{opacity:.45}}
@keyframes vexa-mini-ping{0%{box-shadow:0 0 0 0 rgba(255,255,255,0.55)}100%{box-shadow:0 0 0 7px rgba(255,255,255,0)}}
@keyframes vexa-mini-rail-fade{0%{opacity:0}18%{opacity:1}82%{opacity:1}100%{opacity:0}}
@media (prefers-reduced-motion: reduce){.vexa-mini-shell *,.vexa-mini-shell{animation:none!important;transition:none!important}}
${FIT_TEXT_CSS}
`;

export function installMiniCockpitStyles(): void {
  if (typeof document === "undefined" || document.getElementById("vexa-mini-cockpit-styles")) return;
  const style = document.createElement("style");
  style.id = "vexa-mini-cockpit-styles";
  style.textContent = CSS;
  document.head.appendChild(style);
}
