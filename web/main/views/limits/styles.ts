// The Limits view's style sheet: the view itself (ld-), the shared limit
// editor controls and review panel (lim-) and the project limits modal
// (plm-). Only this view renders the editor, so its rules travel with it.
export const LIMITS_STYLES = `
.ld-shell{display:grid;gap:12px;padding-bottom:72px}
.ld-head h2{margin:0;font:800 18px var(--vexa-font-mono);letter-spacing:.14em}
.ld-head p{margin:4px 0 0;font-size:12px;color:var(--gray-400)}
.ld-units,.ld-scales,.plm-controls{display:flex;flex-wrap:wrap;align-items:center;gap:6px;font:700 10px var(--vexa-font-mono);letter-spacing:.1em;color:var(--violet-l60)}
.ld-scales small{flex-basis:100%;font:500 11px var(--vexa-font-sans);letter-spacing:0;color:var(--gray-400)}
.ld-shell button,.plm-modal button{background:var(--violet-l09);border:1px solid var(--violet-l22b);color:var(--violet-300);border-radius:8px;padding:5px 10px;font:700 10px var(--vexa-font-mono);letter-spacing:.06em;cursor:pointer}
.ld-shell button:hover,.plm-modal button:hover{border-color:var(--violet-400)}
.ld-shell button:disabled,.plm-modal button:disabled{opacity:.5;cursor:not-allowed}
.ld-shell button[aria-pressed="true"],.plm-modal button[aria-pressed="true"]{background:var(--violet-l22);color:var(--white);border-color:var(--violet-400)}
.ld-warning{padding:10px 14px;border:1px solid var(--amber-900);border-left:3px solid var(--amber-500);border-radius:10px;background:var(--amber-500-a14);color:var(--amber-200);font-size:12px;line-height:1.45}
.ld-flight{display:grid;grid-template-columns:minmax(0,1fr) minmax(0,1.4fr);gap:14px;align-items:center}
.ld-flight h3,.ld-card h3,.plm-card h3{margin:0 0 6px;font:800 13px var(--vexa-font-mono);letter-spacing:.14em}
.ld-flight p{margin:0 0 10px;font-size:12px;color:var(--gray-400);line-height:1.45}
.ld-flight-stats{display:grid;grid-template-columns:repeat(4,minmax(0,1fr));gap:8px}
.ld-flight-stat{display:grid;gap:3px;padding:10px;border:1px solid var(--violet-l20b);border-radius:10px;background:var(--violet-l08b);min-width:0}
.ld-flight-stat span{font:700 9px var(--vexa-font-mono);letter-spacing:.12em;color:var(--violet-l60);text-transform:uppercase}
.ld-flight-stat b{font:800 14px/1.25 var(--vexa-font-mono);color:var(--gray-200);overflow-wrap:anywhere}
.ld-flight-stat small{font-size:10px;color:var(--gray-400)}
@media (max-width:1000px){.ld-flight{grid-template-columns:1fr}.ld-flight-stats{grid-template-columns:repeat(2,minmax(0,1fr))}}
.ld-tabs{display:flex;gap:4px;padding:4px;border:1px solid var(--violet-l20b);border-radius:12px;background:var(--violet-l08b)}
.ld-tabs button{flex:1;border-color:transparent;background:transparent;padding:8px 10px;font-size:11px}
.ld-tabs button[aria-selected="true"]{background:var(--violet-l18);border-color:var(--violet-400);color:var(--white)}
.ld-hint{display:flex;flex-wrap:wrap;align-items:center;gap:8px;padding:10px 14px;border:1px solid var(--green-l27);border-radius:10px;background:var(--emerald-500-a12);font-size:12px;color:var(--emerald-200)}
.ld-hint button{margin-left:auto}
.ld-providers,.ld-models,.ld-projects,.ld-tier{display:grid;gap:10px}
.ld-tier h4,.ld-card h4{display:flex;align-items:center;gap:8px;margin:4px 0;font:800 11px var(--vexa-font-mono);letter-spacing:.12em;color:var(--violet-300)}
.ld-card{display:grid;gap:10px;margin-bottom:0;padding:14px}
.ld-card.dim{opacity:.7}
.ld-card-head{display:flex;align-items:center;gap:8px;flex-wrap:wrap}
.ld-card-head b{font:800 13px var(--vexa-font-mono);letter-spacing:.1em}
.ld-card-head small{color:var(--gray-400);font-size:11px}
.ld-card-head .lim-switch{margin-left:auto}
.ld-badge{display:inline-flex;align-items:center;border:1px solid var(--violet-l22b);border-radius:999px;padding:1px 8px;font:700 9px var(--vexa-font-mono);letter-spacing:.1em;color:var(--violet-300);background:var(--violet-l09)}
.ld-dim,.lim-dim{color:var(--gray-400);font-size:12px;margin:0}
.ld-error{margin:0;color:var(--red-300);font-size:12px}
.ld-enforcement-row{display:flex;align-items:center;justify-content:space-between;gap:12px;padding:10px 12px;border:1px solid var(--violet-l20b);border-radius:10px;background:var(--violet-l08b)}
.ld-enforcement-row>div{display:grid;gap:2px}
.ld-enforcement-row b{font-size:13px}
.ld-enforcement-row small{font-size:11px;color:var(--gray-400)}
.ld-shell .ld-toggle{border-radius:999px;padding:6px 12px;color:var(--amber-300);border-color:var(--amber-900);background:var(--amber-500-a14)}
.ld-shell .ld-toggle.on{color:var(--emerald-300);border-color:var(--emerald-500);background:var(--emerald-500-a1f)}
.ld-meter{position:relative;height:8px;margin:4px 0 22px;border-radius:4px;background:linear-gradient(90deg,var(--emerald-500),var(--amber-500) 70%,var(--red-500))}
.ld-meter-marker{position:absolute;top:-4px;width:3px;height:16px;margin-left:-1px;border-radius:2px;background:var(--white);box-shadow:0 0 6px var(--amber-500)}
.ld-meter-labels{position:absolute;top:12px;left:0;right:0;display:flex;justify-content:space-between;font:700 10px var(--vexa-font-mono);color:var(--gray-400)}
.ld-slider-max,.ld-model-row label{display:inline-flex;align-items:center;gap:6px;font:700 10px var(--vexa-font-mono);letter-spacing:.08em;color:var(--violet-l60)}
.ld-shell input:not([type=range]),.ld-shell select,.plm-modal input:not([type=range]){background:var(--violet-l06);border:1px solid var(--violet-l22b);border-radius:8px;color:var(--gray-200);padding:6px 8px;font:600 12px var(--vexa-font-mono)}
.ld-shell input:focus,.ld-shell select:focus,.plm-modal input:focus{outline:none;border-color:var(--violet-400)}
.ld-slider-max input{width:90px}
.ld-search{display:flex;align-items:center;gap:10px}
.ld-search input{flex:1}
.ld-search span{font:700 10px var(--vexa-font-mono);color:var(--emerald-300)}
.ld-model-selector{position:relative;display:grid;gap:6px}
.ld-shell .ld-ms-trigger{display:flex;align-items:center;gap:8px;width:100%;text-align:left;font:600 12px var(--vexa-font-sans);letter-spacing:0;color:var(--gray-200)}
.ld-ms-trigger span:nth-child(2){flex:1;overflow:hidden;text-overflow:ellipsis;white-space:nowrap}
.ld-ms-count{min-width:20px;padding:1px 6px;border-radius:999px;background:var(--lim-accent,var(--violet-400));color:var(--violet-l06);font:800 10px var(--vexa-font-mono);text-align:center}
.ld-ms-menu{position:absolute;top:100%;left:0;right:0;z-index:20;margin-top:4px;display:grid;gap:8px;padding:10px;border:1px solid var(--violet-l22b);border-radius:10px;background:var(--violet-l08b);box-shadow:0 12px 30px var(--black-a99)}
.ld-ms-tools{display:flex;align-items:center;gap:6px}
.ld-ms-tools input{flex:1;min-width:0}
.ld-ms-tools span{font:700 10px var(--vexa-font-mono);color:var(--violet-l60)}
.ld-ms-list{display:grid;gap:2px;max-height:240px;overflow:auto}
.ld-ms-row{display:flex;align-items:center;gap:8px;padding:4px 6px;border-radius:6px;font-size:12px;cursor:pointer}
.ld-ms-row:hover{background:var(--violet-l13)}
.ld-ms-row input{accent-color:var(--lim-accent,var(--violet-400))}
.ld-ms-pills{display:flex;flex-wrap:wrap;gap:4px}
.ld-ms-pill{display:inline-flex;align-items:center;gap:4px;padding:1px 4px 1px 8px;border:1px solid var(--violet-l22b);border-radius:999px;font-size:11px;color:var(--gray-200);background:var(--violet-l09)}
.ld-shell .ld-ms-pill button{padding:0 5px;border:0;background:transparent;font-size:12px;line-height:1}
.ld-model-row{display:flex;flex-wrap:wrap;align-items:center;gap:8px 12px;padding:8px 10px;border-top:1px solid var(--violet-l14b);font-size:12px}
.ld-model-row>span:nth-of-type(1){min-width:160px;font-weight:600}
.ld-model-row .lim-switch-caption{display:none}
.ld-model-row .lim-capline{flex-basis:100%}
.ld-model-row>button:last-child{margin-left:auto}
.ld-chips{display:flex;flex-wrap:wrap;gap:5px}
.ld-chips button{border-radius:999px;padding:3px 9px;font-size:10px}
.ld-projects .ld-card:first-child{grid-template-columns:minmax(0,1fr) auto auto}
.ld-projects .ld-card:first-child>h3,.ld-projects .ld-card:first-child>.ld-chips,.ld-projects .ld-card:first-child>.ld-error{grid-column:1/-1}
.ld-save-bar,.plm-save-bar{position:sticky;bottom:0;z-index:5;display:flex;align-items:center;gap:12px;padding:10px 14px;border:1px solid var(--violet-l20b);border-radius:12px;background:rgba(11,7,22,.94);backdrop-filter:blur(8px);font:700 11px var(--vexa-font-mono);letter-spacing:.06em}
.ld-save-bar button,.plm-save-bar button{margin-left:auto}
.ld-save-bar button~button,.plm-save-bar button~button{margin-left:0}
.ld-save-idle{color:var(--gray-400)}
.ld-save-success{color:var(--emerald-300)}
.ld-save-warning{color:var(--amber-300)}
.ld-save-error{color:var(--red-300)}
.lim-capline{display:grid;gap:2px;padding:6px 10px;border-left:2px solid var(--cyan-300);border-radius:4px;background:var(--cyan-300-a0d);font:600 11px var(--vexa-font-mono)}
.lim-capline-configured{color:var(--violet-300)}
.lim-capline-effective{color:var(--cyan-300)}
.ld-shell .lim-capline-edit,.plm-modal .lim-capline-edit{justify-self:start;padding:2px 8px;font-size:9px}
.lim-slider{display:grid;gap:6px}
.lim-slider-head{display:flex;justify-content:space-between;gap:8px;font:700 10px var(--vexa-font-mono);letter-spacing:.1em;color:var(--violet-l60)}
.lim-slider-value{color:var(--lim-accent,var(--emerald-500));font-size:12px}
.lim-slider-row{display:flex;align-items:center;gap:10px}
.lim-slider input[type=range]{flex:1;min-width:0;height:6px;border-radius:3px;appearance:none;-webkit-appearance:none;cursor:pointer;accent-color:var(--lim-accent,var(--emerald-500))}
.lim-slider input[type=range]::-webkit-slider-thumb{-webkit-appearance:none;width:14px;height:14px;border-radius:50%;background:var(--white);border:2px solid var(--lim-accent,var(--emerald-500));box-shadow:0 0 6px var(--lim-accent,var(--emerald-500))}
.lim-slider input[type=range]::-moz-range-thumb{width:12px;height:12px;border-radius:50%;background:var(--white);border:2px solid var(--lim-accent,var(--emerald-500))}
.lim-slider input[type=range]:disabled{opacity:.4;cursor:not-allowed}
.lim-input{display:inline-grid;gap:3px}
.lim-input input{width:110px}
.lim-input-error{max-width:260px;color:var(--red-300);font-size:10px}
.ld-shell .lim-switch,.plm-modal .lim-switch{display:inline-flex;align-items:center;gap:8px;border:0;background:transparent;padding:0;color:var(--gray-400)}
.lim-switch::before{content:"";order:0;display:block;flex:none;width:34px;height:18px;border-radius:999px;background:var(--violet-l22b);border:1px solid var(--violet-l29);transition:background .2s}
.lim-switch{position:relative}
.lim-switch-knob{position:absolute;left:3px;top:50%;width:14px;height:14px;margin-top:-7px;border-radius:50%;background:var(--gray-400);transition:transform .2s,background .2s}
.lim-switch.on::before{background:var(--lim-accent,var(--emerald-500));border-color:var(--lim-accent,var(--emerald-500))}
.lim-switch.on .lim-switch-knob{transform:translateX(16px);background:var(--white)}
.lim-switch-sm::before{width:26px;height:14px}
.lim-switch-sm .lim-switch-knob{width:10px;height:10px;margin-top:-5px}
.lim-switch-sm.on .lim-switch-knob{transform:translateX(12px)}
.lim-switch-lg::before{width:44px;height:22px}
.lim-switch-lg .lim-switch-knob{width:18px;height:18px;margin-top:-9px}
.lim-switch-lg.on .lim-switch-knob{transform:translateX(22px)}
.lim-switch-caption{font:700 10px var(--vexa-font-mono);letter-spacing:.08em}
.lim-switch.on .lim-switch-caption{color:var(--gray-200)}
.lim-paused{display:inline-flex;align-items:center;gap:5px;border:1px solid currentColor;border-radius:999px;padding:1px 8px;font:700 9px var(--vexa-font-mono);letter-spacing:.1em}
.lim-review{display:grid;gap:8px;margin-bottom:0;padding:14px;border-color:var(--violet-l29)}
.lim-review>header{display:flex;align-items:center;justify-content:space-between;gap:8px}
.lim-review h3{margin:0;font:800 12px var(--vexa-font-mono);letter-spacing:.14em}
.lim-review>footer{font-size:10px}
.lim-review-changes{margin:0;padding-left:18px;font-size:12px;display:grid;gap:3px}
.lim-review-line{display:flex;flex-wrap:wrap;align-items:center;gap:4px 8px;font:600 11px var(--vexa-font-mono);padding:4px 0;border-bottom:1px dashed var(--violet-l20b)}
.lim-review-line .lim-dim{font:500 11px var(--vexa-font-sans)}
.lim-review-line button{margin-left:auto}
.lim-review-target{display:grid;gap:3px;padding:8px 10px;border:1px solid var(--violet-l20b);border-radius:8px;background:var(--violet-l08b);font-size:12px;color:var(--gray-300)}
.lim-review-target b{font-family:var(--vexa-font-mono);color:var(--white)}
.lim-review h4{margin:4px 0 0;font:800 10px var(--vexa-font-mono);letter-spacing:.12em;text-transform:uppercase;color:var(--violet-l60)}
.lim-review p,.lim-review details{margin:0;font-size:12px;color:var(--gray-400)}
.lim-review details{display:grid;gap:3px}
.lim-review summary{cursor:pointer;font:700 10px var(--vexa-font-mono);letter-spacing:.08em;color:var(--violet-300)}
.lim-review-hl{color:var(--cyan-300);font:700 11px var(--vexa-font-mono)}
.lim-review-warn{margin:0;color:var(--amber-300);font-size:12px}
.lim-review-refusals{display:grid;gap:2px;color:var(--red-300)}
.lim-review-preview{display:grid;gap:4px;padding:8px;border-radius:8px;background:var(--violet-l06)}
.lim-review-result{padding:8px 10px;border-radius:8px;border:1px solid;font-size:12px}
.lim-review-result.good{color:var(--emerald-300);border-color:var(--green-l27);background:var(--emerald-500-a12)}
.lim-review-result.warn{color:var(--amber-300);border-color:var(--amber-900);background:var(--amber-500-a12)}
.lim-review-result.dim{color:var(--gray-400);border-color:var(--violet-l20b)}
.ld-shell .lim-review-apply,.plm-modal .lim-review-apply{justify-self:start;color:var(--white);background:var(--violet-l22);border-color:var(--violet-400)}
.plm-backdrop{position:fixed;inset:0;z-index:60;display:flex;align-items:flex-start;justify-content:center;padding:32px 16px;overflow:auto;background:rgba(4,2,10,.72);backdrop-filter:blur(4px)}
.plm-modal{width:min(880px,100%);display:grid;gap:12px;margin:0;font:400 13px var(--vexa-font-sans);color:var(--gray-200);background:rgba(15,10,30,.97);box-shadow:0 20px 60px var(--black-aaa)}
.plm-head{display:grid;grid-template-columns:auto 1fr auto;align-items:center;gap:4px 10px}
.plm-head h2{margin:0;font:800 15px var(--vexa-font-mono);letter-spacing:.14em}
.plm-head p{grid-column:2;margin:0;font-size:12px;color:var(--gray-400)}
.plm-head button{grid-column:3;grid-row:1}
.plm-body{display:grid;gap:10px}
.plm-card{display:grid;gap:8px;padding:12px;border:1px solid var(--violet-l20b);border-radius:12px;background:var(--violet-l08b)}
.plm-card small,.plm-card p{font-size:11px;color:var(--gray-400);margin:0}
.plm-pause{display:flex;flex-wrap:wrap;align-items:center;gap:10px;padding:8px 10px;border:1px solid var(--violet-l20b);border-radius:10px}
.plm-pause>div{display:grid;gap:2px;flex:1;min-width:200px}
.plm-pause b{font:700 11px var(--vexa-font-mono);letter-spacing:.08em}
.plm-pause .lim-switch-caption{display:none}
.plm-card-head{display:flex;flex-wrap:wrap;align-items:center;gap:8px}
.plm-card-head>div{display:grid;gap:2px;flex:1;min-width:180px}
.plm-card-head h3{margin:0}
.plm-card-head .lim-switch{margin-left:auto}
.plm-scope{border-left:3px solid var(--cyan-400)}
.plm-provider{display:grid;gap:8px;padding:8px 10px;border:1px solid var(--violet-l20b);border-left:3px solid var(--lim-accent,var(--indigo-400));border-radius:10px;background:var(--violet-l06)}
.plm-provider.paused{opacity:.85}
.plm-provider-head{display:flex;flex-wrap:wrap;align-items:center;gap:8px}
.plm-modal .plm-expand{display:flex;align-items:center;gap:8px;flex:1;min-width:200px;border:0;background:transparent;padding:2px 0;text-align:left;color:var(--gray-200)}
.plm-expand b{font:800 12px var(--vexa-font-mono);letter-spacing:.1em}
.plm-expand small{font:500 11px var(--vexa-font-sans);letter-spacing:0;color:var(--gray-400)}
.plm-provider-body{display:grid;gap:8px;padding-left:8px}
.plm-provider-body h4,.plm-panel h4{margin:4px 0 0;font:800 10px var(--vexa-font-mono);letter-spacing:.14em;color:var(--violet-l60)}
.plm-panel{display:grid;gap:6px;padding:8px 10px;border:1px solid var(--violet-l20b);border-radius:10px}
.plm-model{display:grid;gap:6px;padding:8px 10px;border-top:1px solid var(--violet-l14b)}
.plm-model b{font-size:12px}
.plm-tier{font:800 9px var(--vexa-font-mono);letter-spacing:.12em}
.plm-provider .lim-switch-caption{display:none}
.plm-unit-dollars[aria-pressed="true"]{color:var(--emerald-300)!important;border-color:var(--emerald-500)!important}
.plm-unit-tpm[aria-pressed="true"]{color:var(--cyan-300)!important;border-color:var(--cyan-400)!important}
.plm-unit-rpm[aria-pressed="true"]{color:var(--purple-200)!important;border-color:var(--purple-400)!important}
.plm-save-error{color:var(--red-300)}
.plm-save-warning{color:var(--amber-300)}
.plm-save-success{color:var(--emerald-300)}
.plm-empty{display:grid;gap:4px;justify-items:center;padding:20px;border:1px dashed var(--violet-l22b);border-radius:12px;color:var(--gray-400);font-size:12px}
.plm-empty b{color:var(--gray-200)}
@media (prefers-reduced-motion:reduce){.lim-switch::before,.lim-switch-knob{transition:none}}
`;
