// The "AGENT RESETS" widget's style sheet.
export const RESETS_STYLES = `
.agent-resets{position:relative;min-width:218px;border:1px solid;border-radius:10px;padding:4px 8px;font:600 10px var(--vexa-font-mono);color:var(--indigo-l89)}
.ar-head{display:flex;justify-content:space-between;align-items:center;letter-spacing:.14em;font-weight:800;font-size:9px;color:var(--violet-l71)}
.agent-resets button.ar-more{min-height:0;box-shadow:none;background:transparent;border:0;color:var(--violet-300);cursor:pointer;font-size:12px;padding:0 2px}
.ar-row{display:flex;align-items:center;gap:6px;padding:2px 0}
.ar-divided{border-top:1px solid var(--white-a14)}
.ar-badge{border:1px solid var(--violet-l27);border-radius:4px;padding:0 4px;font-weight:800;color:var(--violet-l59)}
.ar-body{flex:1;min-width:0}
.ar-main{display:flex;gap:6px;align-items:baseline}
.ar-main strong{font-size:11px;color:var(--violet-l97)}
.ar-main small{color:var(--violet-l71)}
.ar-none{color:var(--violet-l49b);letter-spacing:.08em}
.ar-source{display:flex;flex-wrap:wrap;gap:3px;align-items:center;color:var(--violet-l59);font-size:9px}
.ar-source i{display:inline-block;width:5px;height:5px;border-radius:50%}
.ar-limit{color:var(--red-400)}
.agent-resets button.ar-arm,.agent-resets button.ar-stop{min-height:0;background:var(--violet-l11b);border:1px solid var(--violet-l27);color:var(--violet-300);border-radius:5px;font:700 9px var(--vexa-font-mono);padding:2px 6px;cursor:pointer}
.agent-resets button.ar-stop{color:var(--red-300);border-color:var(--red-900)}
.ar-popover{position:fixed;z-index:70;background:var(--violet-l07);border:1px solid var(--violet-l22b);border-radius:10px;padding:8px;box-shadow:0 14px 36px rgba(0,0,0,.5);animation:ar-open .22s ease-out}
.ar-popover p{margin:0 0 6px;color:var(--violet-l71)}
.ar-choice{margin-bottom:6px}
.ar-choice>span{display:block;color:var(--violet-300);font-weight:800;margin-bottom:3px}
.ar-choice div{display:flex;flex-wrap:wrap;gap:4px}
.agent-resets .ar-choice button{background:var(--violet-l11b);border:1px solid var(--violet-l27);color:var(--violet-300);border-radius:5px;font:700 9px var(--vexa-font-mono);padding:2px 6px;cursor:pointer}
.agent-resets .ar-choice button[aria-pressed="true"]{background:var(--violet-l22);border-color:var(--violet-400);color:var(--white)}
@keyframes ar-open{from{opacity:0;transform:translateY(-4px)}to{opacity:1;transform:none}}
[data-vexa-motion="reduced"] .ar-popover{animation:none}
`;
