// The Sandbox Lab's style sheet.
export const LAB_STYLES = `
.sandbox-lab{margin:10px 0;padding:14px;border:1px solid var(--amber-l15);border-radius:14px;background:rgba(28,18,8,.72);color:var(--amber-l94)}
.lab-head{display:flex;flex-wrap:wrap;gap:12px;justify-content:space-between}
.lab-head h2{margin:0;font:800 14px var(--vexa-font-mono);letter-spacing:.16em;color:var(--amber-300)}
.lab-head h2 em{margin-left:8px;font:700 9px var(--vexa-font-mono);font-style:normal;border:1px solid var(--amber-300);border-radius:999px;padding:1px 7px}
.lab-head p,.lab-panel p{margin:4px 0 0;color:var(--amber-l75);font-size:12px}
.lab-actions{display:flex;flex-wrap:wrap;align-items:center;gap:6px}
.sandbox-lab button{background:var(--amber-l07);border:1px solid var(--amber-l24);color:var(--amber-200);border-radius:6px;padding:4px 9px;font:700 10px var(--vexa-font-mono);cursor:pointer}
.sandbox-lab button[aria-pressed="true"]{background:var(--amber-l14);border-color:var(--amber-300);color:var(--white)}
.lab-status{font:800 10px var(--vexa-font-mono);border:1px solid;border-radius:999px;padding:3px 9px;letter-spacing:.1em}
.lab-caption,.lab-label{display:block;margin-top:8px;color:var(--amber-l60);font:700 9px var(--vexa-font-mono);letter-spacing:.16em}
.lab-summary{display:flex;flex-wrap:wrap;align-items:center;gap:8px;margin-top:8px;font:700 11px var(--vexa-font-mono)}
.lab-summary span{border:1px solid var(--amber-l19);border-radius:6px;padding:3px 8px}
/* The open controls scroll inside a band of their own, so every view's first
   content stays in sight above them in the sandbox mode. */
.lab-controls{max-height:min(300px,32vh);overflow-y:auto;padding-right:4px}
.lab-panels{display:grid;grid-template-columns:minmax(0,1.4fr) minmax(0,1fr);gap:10px;margin-top:10px}
@media (max-width:1000px){.lab-panels{grid-template-columns:1fr}}
.lab-panel{border:1px solid var(--amber-l15);border-radius:10px;padding:10px;min-width:0}
.lab-panel h3{margin:0;font:800 11px var(--vexa-font-mono);letter-spacing:.14em;color:var(--amber-200)}
.lab-panel h3 small{margin-left:6px;color:var(--amber-l60);font-weight:600;letter-spacing:.04em}
.lab-advanced{margin-top:10px}
.lab-grid{display:grid;grid-template-columns:repeat(auto-fill,minmax(170px,1fr));gap:8px;margin-top:8px;align-items:end}
.lab-field{position:relative;display:flex;flex-direction:column;gap:3px;min-width:0}
.lab-field small{color:var(--amber-l75);font-size:10px}
.lab-select{display:flex;justify-content:space-between;align-items:center;gap:6px;text-align:left;width:100%}
.lab-select span:first-child{display:flex;flex-direction:column;min-width:0}
.lab-select strong{overflow-wrap:anywhere}
.lab-select small{font-weight:500;color:var(--amber-l60);overflow-wrap:anywhere}
.lab-options{position:absolute;z-index:30;top:100%;left:0;right:0;margin:4px 0 0;padding:4px;list-style:none;background:var(--amber-l05);border:1px solid var(--amber-l24);border-radius:8px;max-height:260px;overflow-y:auto;box-shadow:0 12px 32px rgba(0,0,0,.5)}
.lab-options button{display:flex;flex-direction:column;align-items:flex-start;width:100%;border:0;background:transparent;text-align:left}
.lab-options button:hover{background:var(--amber-l10)}
.lab-options em{font-style:normal;color:var(--green-300);font-size:9px}
.lab-input{background:var(--amber-l05);border:1px solid var(--amber-l24);color:var(--amber-l94);border-radius:6px;padding:4px 6px;font:600 12px var(--vexa-font-mono);width:100%;box-sizing:border-box}
.lab-smoke{margin-top:10px}
.lab-smoke-buttons{display:flex;flex-wrap:wrap;gap:6px;margin-top:6px}
.lab-error{color:var(--red-300);font:600 12px var(--vexa-font-mono)}
`;
