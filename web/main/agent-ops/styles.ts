// The Agent Ops block's style sheet.
import { CPU_PAINTED_ROOT } from "../../runtime/index";

export const AGENT_OPS_STYLES = `
.agent-ops{margin-top:18px;font:12px var(--vexa-font-mono);color:var(--slate-200)}
.agent-ops h3,.agent-ops h4,.agent-ops h5{font-family:var(--vexa-font-mono);letter-spacing:.16em;color:var(--violet-400);margin:0}
.agent-ops h5{font-size:10px;margin:10px 0 4px}
.ao-muted{color:rgba(226,232,240,.6)}
.ao-head{display:flex;flex-wrap:wrap;align-items:baseline;gap:14px;margin-bottom:8px}
.ao-counter b{font-size:14px;margin-right:4px;color:var(--violet-l97)}
.ao-counter{color:var(--blue-l70);font-size:10px;letter-spacing:.08em;text-transform:uppercase}
.ao-tools{display:flex;flex-wrap:wrap;align-items:center;gap:6px;margin:6px 0}
.ao-tools input,.ao-tools select{font:12px var(--vexa-font-mono);background:rgba(15,17,35,.7);color:var(--slate-200);border:1px solid rgba(167,139,250,.3);border-radius:6px;padding:5px 8px}
.ao-explain{color:var(--blue-l70);font-size:11px;line-height:1.5;margin:6px 0 12px}
.ao-explain b{color:var(--violet-300)}
.ao-where{margin-bottom:14px}
.ao-where-head{display:flex;gap:10px;align-items:baseline;margin-bottom:6px}
.ao-activity{border:1px solid rgba(167,139,250,.2);border-radius:10px;padding:10px 12px;margin-bottom:8px;background:rgba(15,17,35,.55)}
.ao-activity header{display:flex;flex-wrap:wrap;gap:8px;align-items:baseline}
.ao-status{border:1px solid;border-radius:999px;padding:1px 8px;font-size:10px;font-weight:700}
.ao-headline{margin:6px 0;color:var(--violet-l97)}
.ao-line{margin:2px 0;color:var(--slate-300)}
.ao-line b{color:var(--violet-300);font-weight:600}
.ao-foot{margin:2px 0;color:var(--amber-l55);font-size:11px}
.ao-facts{display:flex;flex-wrap:wrap;gap:14px;margin:6px 0}
.ao-facts dt{color:var(--blue-l70);font-size:10px;text-transform:uppercase;letter-spacing:.08em}
.ao-facts dd{margin:0}
.ao-badge{display:inline-block;border:1px solid rgba(167,139,250,.35);border-radius:4px;padding:0 4px;font-size:9px;color:var(--violet-400);text-transform:uppercase}
.ao-actions{display:flex;flex-wrap:wrap;align-items:center;gap:4px;margin-top:6px}
.ao-details table{border-collapse:collapse;width:100%;margin-top:6px}
.ao-details th{text-align:left;color:var(--blue-l70);font-weight:500;padding:2px 8px 2px 0;white-space:nowrap;vertical-align:top}
.ao-details td{padding:2px 8px 2px 0;word-break:break-word}
.ao-timeline{margin:0;padding-left:18px;color:var(--slate-300)}
.ao-cards{display:grid;grid-template-columns:repeat(auto-fill,minmax(320px,1fr));gap:10px}
.ao-card{border:1px solid rgba(167,139,250,.2);border-radius:12px;padding:10px 12px;background:linear-gradient(160deg,rgba(30,27,75,.45),rgba(15,17,35,.6))}
.ao-card-head{display:flex;gap:8px;align-items:center}
.ao-initials{width:30px;height:30px;border-radius:8px;display:flex;align-items:center;justify-content:center;font-weight:800;color:var(--indigo-l07)}
.ao-card-head strong{display:block;color:var(--violet-l97)}
.ao-source{margin-left:auto;font-size:10px;font-weight:800;letter-spacing:.1em}
.ao-cells{display:grid;grid-template-columns:1fr 1fr;gap:8px;margin:8px 0}
.ao-cell{border:1px solid rgba(255,255,255,.08);border-radius:8px;padding:6px 8px}
.ao-cell span{font-size:9px;color:var(--blue-l63);font-weight:800}
.ao-cell strong{display:block;font-size:13px;color:var(--violet-l97)}
.ao-cell small{display:block;color:var(--blue-l70);font-size:10px}
.ao-bar{height:3px;background:rgba(255,255,255,.08);border-radius:2px;margin-top:4px;overflow:hidden}
.ao-bar i{display:block;height:100%}
.ao-primary{color:var(--slate-300);font-size:11px;margin:4px 0}
.ao-section{border-top:1px solid rgba(255,255,255,.06);padding-top:6px;margin-top:6px}
.ao-window{display:flex;flex-wrap:wrap;align-items:center;gap:6px;margin:4px 0}
.ao-window b{min-width:64px}
.ao-custom{border:1px dashed rgba(167,139,250,.3);border-radius:8px;padding:6px 8px;margin:4px 0}
.ao-custom input{width:64px;font:12px var(--vexa-font-mono);background:rgba(15,17,35,.7);color:var(--slate-200);border:1px solid rgba(167,139,250,.3);border-radius:6px;padding:3px 6px;margin-right:6px}
.ao-custom input[type="datetime-local"]{width:auto}
.ao-lane{border:1px solid rgba(255,255,255,.07);border-radius:8px;padding:6px 8px;margin:4px 0}
.ao-lane-head{display:flex;flex-wrap:wrap;align-items:center;gap:6px}
.ao-pill{border:1px solid;border-radius:999px;background:transparent;font:700 10px var(--vexa-font-mono);padding:1px 8px;cursor:pointer;text-transform:uppercase}
.ao-pill i{display:inline-block;width:6px;height:6px;border-radius:50%;margin-right:5px;background:currentColor}
.ao-pill.running i{animation:ao-pulse 1.4s steps(4) infinite}
${CPU_PAINTED_ROOT} .ao-pill.running i{animation:none}
.ao-tag{font-size:9px;border:1px solid rgba(255,255,255,.15);border-radius:4px;padding:0 4px;color:var(--blue-l70)}
.ao-lane dl{display:grid;grid-template-columns:auto 1fr;gap:1px 8px;margin:4px 0 0}
.ao-lane dt{color:var(--blue-l63);font-size:10px}
.ao-lane dd{margin:0;word-break:break-word}
.ao-lane dd.blocked{color:var(--red-400)}
.ao-editor{border:1px solid rgba(167,139,250,.3);border-radius:8px;padding:8px;margin-top:6px;background:rgba(8,9,20,.5)}
.ao-editor fieldset{border:0;padding:0;margin:0 0 8px;display:grid;grid-template-columns:repeat(auto-fill,minmax(200px,1fr));gap:0 10px}
.ao-editor legend{color:var(--violet-400);font-weight:700;letter-spacing:.1em;margin-bottom:4px}
.ao-editor legend small{color:var(--blue-l70);font-weight:400;letter-spacing:0;margin-left:8px}
.ao-kv{display:flex;gap:6px;align-items:center}
.ao-confirm{display:flex;flex-wrap:wrap;align-items:center;gap:6px;margin:4px 0;color:var(--amber-300)}
.ao-draft pre{white-space:pre-wrap;max-height:240px;overflow:auto;background:rgba(8,9,20,.75);padding:8px;border-radius:6px}
@keyframes ao-pulse{0%,100%{opacity:1}50%{opacity:.3}}
`;
