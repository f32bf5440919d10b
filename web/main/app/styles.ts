// The frame's style sheet, rendered as a <style> element by the page root.
import { CPU_PAINTED_ROOT } from "../../runtime/index";

export const FRAME_STYLES = `
*{box-sizing:border-box}
body{margin:0;background:var(--violet-l04);color:var(--gray-200);font-family:var(--vexa-font-sans)}
.vexa-root{display:flex;min-height:100vh;opacity:0;transition:opacity .4s}
.vexa-root.mounted{opacity:1}
.vexa-sidebar{width:64px;flex:none;display:flex;flex-direction:column;align-items:center;gap:6px;padding:14px 0;background:var(--violet-l06);border-right:1px solid var(--violet-l14b)}
.vexa-sidebar button{font-family:var(--vexa-font-sans);position:relative;width:44px;height:40px;border:0;border-radius:10px;background:transparent;color:var(--violet-300);font-size:18px;cursor:pointer}
.vexa-sidebar button:hover{background:var(--violet-l13)}
.vexa-sidebar button.active{background:var(--violet-l18)}
.vexa-sidebar button.active::before{content:"";position:absolute;left:-10px;top:8px;bottom:8px;width:3px;border-radius:2px;background:var(--violet-400)}
@media (max-width:900px){.vexa-sidebar{display:none}}
.vexa-main{flex:1;max-width:1280px;margin:0 auto;padding:16px 24px;position:relative}
.vexa-topbar{display:flex;justify-content:space-between;align-items:center;gap:12px;flex-wrap:wrap;margin-bottom:14px}
.vexa-topbar-left,.vexa-topbar-right{display:flex;align-items:center;gap:10px;flex-wrap:wrap}
.vexa-title{font-family:var(--vexa-font-mono);font-weight:800;letter-spacing:.12em;font-size:18px;margin:0}
.mode-badge{display:inline-flex;align-items:center;gap:8px;padding:4px 10px;border-radius:999px;font:600 11px var(--vexa-font-mono);letter-spacing:.08em}
/* The dots pulse in a few steps a second: each step is a repaint, and a smooth pulse would repaint every display frame. */
.mode-badge-dot{width:8px;height:8px;border-radius:50%;animation:vexa-pulse 2s steps(4) infinite}
${CPU_PAINTED_ROOT} .mode-badge-dot{animation:none}
.enforced-chip{display:inline-flex;align-items:center;gap:6px;padding:4px 10px;border-radius:999px;border:1px solid var(--red-500);color:var(--red-300);font:700 11px var(--vexa-font-mono)}
.enforced-chip i{width:7px;height:7px;border-radius:50%;background:var(--red-500);animation:vexa-pulse .9s steps(3) infinite}
@keyframes vexa-pulse{50%{opacity:.3}}
.mode-switcher,.vexa-topbar button{background:var(--violet-l09);border:1px solid var(--violet-l22b);color:var(--gray-200);border-radius:999px;padding:6px 12px;font:600 11px var(--vexa-font-mono);cursor:pointer}
.vexa-topbar button:disabled{opacity:.55;cursor:not-allowed}
.mode-caret{display:inline-block;transition:transform .2s}
.mode-menu{position:absolute;min-width:280px;background:var(--violet-l08b);border:1px solid var(--violet-l22b);border-radius:12px;padding:8px;z-index:50;box-shadow:0 12px 40px var(--black-a88)}
.mode-menu-title{font:700 10px var(--vexa-font-mono);letter-spacing:.14em;color:var(--violet-l60);padding:4px 8px 8px}
.mode-menu-item{display:flex;width:100%;align-items:center;gap:10px;text-align:left;background:transparent;border:0;border-left:3px solid;color:var(--gray-200);padding:8px 10px;cursor:pointer;border-radius:6px}
.mode-menu-item:hover{background:var(--violet-l13)}
.mode-menu-text{display:flex;flex-direction:column;flex:1}
.mode-menu-text small{color:var(--gray-400)}
.mode-menu-dot{width:8px;height:8px;border-radius:50%}
.glass-panel,.vexa-not-built{background:rgba(20,14,38,.72);border:1px solid var(--violet-l20b);border-radius:14px;padding:18px;margin-bottom:14px}
.vexa-not-built h2{margin:0 0 6px;font-size:16px}
.strip-caption{display:flex;justify-content:space-between;font:600 10px var(--vexa-font-mono);letter-spacing:.12em;color:var(--violet-l60);margin-bottom:6px}
.system-alert-strip{display:grid;gap:6px;padding:12px 16px;border-radius:12px;margin-bottom:14px;border:1px solid var(--amber-500);background:var(--amber-l09)}
.system-alert-strip.limit{position:sticky;top:0;z-index:5;border-color:var(--red-500);background:var(--red-l10)}
.system-alert-strip.stuck{display:flex;flex-wrap:wrap;align-items:center;gap:4px 14px;padding:8px 16px;border-radius:0 0 12px 12px}
.system-alert-strip.stuck .alert-detail{display:none}
.system-alert-strip.stuck .alert-actions{margin-left:auto}
.alert-strip-mark{height:1px;margin-bottom:-1px}
html:has(.system-alert-strip.limit){scroll-padding-top:56px}
.system-alert-strip .alert-head{display:flex;gap:8px;align-items:center;flex-wrap:wrap;font:700 11px var(--vexa-font-mono)}
.system-alert-strip .alert-actions{display:flex;gap:8px}
.system-alert-strip button{background:var(--violet-l09);border:1px solid var(--violet-l28);color:var(--gray-200);border-radius:8px;padding:4px 10px;font:700 11px var(--vexa-font-mono);letter-spacing:.08em;cursor:pointer}
.banner-error{position:fixed;top:12px;left:50%;transform:translateX(-50%);max-width:min(680px,90vw);border:1px solid var(--red-500);background:var(--red-l14);color:var(--red-200);padding:10px 14px;border-radius:10px;z-index:60}
.kill-modal-backdrop{position:fixed;inset:0;background:var(--black-aaa);display:flex;align-items:center;justify-content:center;z-index:70}
.kill-modal{width:min(440px,92vw);text-align:center}
.kill-modal-pin{font-size:22px;letter-spacing:.5em;text-align:center;width:140px;padding:8px;background:var(--violet-l06);border:1px solid var(--violet-l28);color:var(--white);border-radius:8px}
.kill-modal-error{color:var(--red-400);min-height:1.2em}
.kill-modal-actions{display:flex;justify-content:center;gap:10px}
.kill-modal-actions button,.kill-switch-panel button{border:0;border-radius:8px;padding:8px 14px;color:var(--white);background:var(--gray-700);font:700 12px var(--vexa-font-mono);cursor:pointer}
.kill-switch-panel .kill-engage{background:var(--red-700)}
.kill-switch-panel .kill-release{background:var(--emerald-700)}
.vault-gate{position:fixed;inset:0;background:var(--violet-l04);display:flex;flex-direction:column;align-items:center;justify-content:center;gap:10px;z-index:100}
.vault-bg-grid{position:absolute;inset:0;background-image:linear-gradient(var(--white-a08) 1px,transparent 1px),linear-gradient(90deg,var(--white-a08) 1px,transparent 1px);background-size:40px 40px;pointer-events:none}
/* The door floats and its rings turn in 50 ms steps, one repaint per step for both, instead of a repaint every display frame.
   Where the views paint on the CPU each step costs a whole update of the window's pixels, twenty a second, so there the door stands still. */
.vault-door-container{animation:vault-float 4s steps(4) infinite}
@keyframes vault-float{0%{transform:translateY(0px)}5%{transform:translateY(-0.15px)}10%{transform:translateY(-0.57px)}15%{transform:translateY(-1.24px)}20%{transform:translateY(-2.07px)}25%{transform:translateY(-3px)}30%{transform:translateY(-3.93px)}35%{transform:translateY(-4.76px)}40%{transform:translateY(-5.43px)}45%{transform:translateY(-5.85px)}50%{transform:translateY(-6px)}55%{transform:translateY(-5.85px)}60%{transform:translateY(-5.43px)}65%{transform:translateY(-4.76px)}70%{transform:translateY(-3.93px)}75%{transform:translateY(-3px)}80%{transform:translateY(-2.07px)}85%{transform:translateY(-1.24px)}90%{transform:translateY(-0.57px)}95%{transform:translateY(-0.15px)}100%{transform:translateY(0px)}}
.vault-ring-outer,.vault-ring-inner{transform-origin:100px 100px}
.vault-ring-outer{animation:vault-ring-outer 60s steps(1200) infinite}
.vault-ring-inner{animation:vault-ring-inner 60s steps(1200) infinite}
${CPU_PAINTED_ROOT} .vault-door-container,${CPU_PAINTED_ROOT} .vault-ring-outer,${CPU_PAINTED_ROOT} .vault-ring-inner{animation:none}
@keyframes vault-ring-outer{to{transform:rotate(360deg)}}
@keyframes vault-ring-inner{to{transform:rotate(-540deg)}}
.vault-title{font:800 22px var(--vexa-font-mono);letter-spacing:.2em;margin:0}
.vault-subtitle{font:600 11px var(--vexa-font-mono);letter-spacing:.3em;color:var(--violet-400);margin:0}
.vault-pin-row{display:flex;gap:10px;margin-top:8px}
.vault-pin-input{width:48px;height:56px;text-align:center;font-size:24px;background:var(--violet-l08b);border:1px solid var(--violet-l28);border-radius:10px;color:var(--white)}
.vault-shake{animation:vault-shake .6s}
@keyframes vault-shake{20%,60%{transform:translateX(-8px)}40%,80%{transform:translateX(8px)}}
.vault-unlock .vault-pin-input{border-color:var(--emerald-500)}
.vault-error{color:var(--red-400);font:700 12px var(--vexa-font-mono)}
.vault-success{color:var(--emerald-500);font:700 13px var(--vexa-font-mono)}
.vault-footer{max-width:460px;text-align:center;color:var(--gray-400);font-size:13px}
.vault-retry{background:var(--violet-l13);border:1px solid var(--violet-l28);color:var(--gray-200);border-radius:8px;padding:6px 14px;cursor:pointer}
.persistence-error-banner{position:fixed;top:12px;left:50%;transform:translateX(-50%);max-width:min(680px,90vw);z-index:60;padding:10px 14px;border:1px solid var(--red-500);background:var(--red-l14);color:var(--red-200);border-radius:10px;font-size:13px}
.master-pin-editor{display:flex;gap:10px;align-items:flex-end;flex-wrap:wrap;margin:8px 0}
.master-pin-editor.readonly{font:700 11px var(--vexa-font-mono);color:var(--gray-400)}
.master-pin-field{display:flex;flex-direction:column;gap:4px;font-size:11px;color:var(--gray-400)}
.master-pin-field input{width:90px;background:var(--violet-l08b);border:1px solid var(--violet-l28);border-radius:8px;color:var(--white);padding:4px 8px}
.master-pin-status{font:700 11px var(--vexa-font-mono)}
`;
