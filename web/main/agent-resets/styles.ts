// The "AGENT RESETS" widget's style sheet.
export const RESETS_STYLES = `
.agent-resets{position:relative;min-width:218px;border:1px solid;border-radius:10px;padding:4px 8px;font:600 10px "JetBrains Mono",monospace;color:#D8D4F0}
.ar-head{display:flex;justify-content:space-between;align-items:center;letter-spacing:.14em;font-weight:800;font-size:9px;color:#A59BD0}
.agent-resets button.ar-more{min-height:0;box-shadow:none;background:transparent;border:0;color:#C4B5FD;cursor:pointer;font-size:12px;padding:0 2px}
.ar-row{display:flex;align-items:center;gap:6px;padding:2px 0}
.ar-divided{border-top:1px solid #ffffff14}
.ar-badge{border:1px solid #3A3358;border-radius:4px;padding:0 4px;font-weight:800;color:#8B85A8}
.ar-body{flex:1;min-width:0}
.ar-main{display:flex;gap:6px;align-items:baseline}
.ar-main strong{font-size:11px;color:#F1EEFF}
.ar-main small{color:#A59BD0}
.ar-none{color:#6F6890;letter-spacing:.08em}
.ar-source{display:flex;flex-wrap:wrap;gap:3px;align-items:center;color:#8B85A8;font-size:9px}
.ar-source i{display:inline-block;width:5px;height:5px;border-radius:50%}
.ar-limit{color:#F87171}
.agent-resets button.ar-arm,.agent-resets button.ar-stop{min-height:0;background:#15102A;border:1px solid #3A3358;color:#C4B5FD;border-radius:5px;font:700 9px "JetBrains Mono",monospace;padding:2px 6px;cursor:pointer}
.agent-resets button.ar-stop{color:#FCA5A5;border-color:#7F1D1D}
.ar-popover{position:fixed;z-index:70;background:#0E0A1C;border:1px solid #2E2250;border-radius:10px;padding:8px;box-shadow:0 14px 36px rgba(0,0,0,.5);animation:ar-open .22s ease-out}
.ar-popover p{margin:0 0 6px;color:#A59BD0}
.ar-choice{margin-bottom:6px}
.ar-choice>span{display:block;color:#C4B5FD;font-weight:800;margin-bottom:3px}
.ar-choice div{display:flex;flex-wrap:wrap;gap:4px}
.agent-resets .ar-choice button{background:#15102A;border:1px solid #3A3358;color:#C4B5FD;border-radius:5px;font:700 9px "JetBrains Mono",monospace;padding:2px 6px;cursor:pointer}
.agent-resets .ar-choice button[aria-pressed="true"]{background:#2A1D55;border-color:#A78BFA;color:#fff}
@keyframes ar-open{from{opacity:0;transform:translateY(-4px)}to{opacity:1;transform:none}}
[data-vexa-motion="reduced"] .ar-popover{animation:none}
`;
