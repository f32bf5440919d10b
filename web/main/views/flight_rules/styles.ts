// The Flight Rules view's own style sheet (classes prefixed fr-), in the
// Limits view's violet palette it is reached from; green and amber keep
// their meaning (live or ready, and demo or warning).
export const FLIGHT_RULES_CSS = `
.fr-shell{display:flex;flex-direction:column;gap:16px;padding:8px 4px 80px;color:var(--gray-200)}
.fr-hero{padding:20px;border:1px solid var(--violet-l20b);border-radius:14px;background:var(--violet-l08b)}
.fr-kicker{font-size:11px;letter-spacing:.2em;text-transform:uppercase;color:var(--violet-400)}
.fr-badges{display:flex;flex-wrap:wrap;gap:8px;margin-top:12px}
.fr-chip{font-size:11px;padding:3px 8px;border-radius:999px;border:1px solid var(--violet-l22b);background:var(--violet-l09)}
.fr-chip.live,.fr-chip.ready{color:var(--emerald-300);border-color:rgba(16,185,129,.5)}
.fr-chip.info{color:var(--violet-300);border-color:var(--violet-400)}
.fr-chip.demo{color:var(--amber-300);border-color:rgba(245,158,11,.5)}
.fr-chip.muted{color:var(--gray-400)}
.fr-status-callout{display:flex;flex-direction:column;gap:4px;padding:12px 16px;border-radius:12px;border:1px solid rgba(16,185,129,.4);background:var(--emerald-500-a12);color:var(--emerald-200)}
.fr-status-callout.warning{border-color:rgba(245,158,11,.5);background:var(--amber-500-a14);color:var(--amber-200)}
.fr-counter-grid{display:grid;grid-template-columns:repeat(2,minmax(0,1fr));gap:12px}
.fr-counter{display:flex;flex-direction:column;gap:4px;padding:12px;border:1px solid var(--violet-l20b);border-radius:12px;background:var(--violet-l08b)}
.fr-counter b{font-size:22px}
.fr-workbench,.fr-guide-row{display:grid;grid-template-columns:2fr 1fr;gap:12px}
fieldset.fr-workbench,fieldset.fr-panel{margin:0;min-width:0}
fieldset.fr-workbench{border:0;padding:0}
fieldset:disabled .fr-mode-card{cursor:default}
.fr-modes{display:grid;grid-template-columns:repeat(3,minmax(0,1fr));gap:10px}
.fr-mode-card{display:flex;flex-direction:column;gap:6px;text-align:left;padding:14px;border-radius:12px;border:1px solid var(--violet-l20b);background:var(--violet-l08b);color:inherit;cursor:pointer}
.fr-mode-card.selected{border-color:var(--violet-400);background:var(--violet-l18);box-shadow:0 0 0 1px var(--violet-400) inset}
.fr-panel{padding:14px;border:1px solid var(--violet-l20b);border-radius:12px;background:var(--violet-l08b)}
.fr-provider-grid{display:grid;grid-template-columns:repeat(auto-fill,minmax(260px,1fr));gap:10px}
.fr-provider-card{display:flex;flex-direction:column;gap:6px;padding:12px;border-radius:10px;border:1px solid var(--violet-l20b);background:var(--violet-l06)}
.fr-provider-head{display:flex;justify-content:space-between;align-items:center}
.fr-save-bar{position:sticky;bottom:0;display:flex;gap:12px;align-items:center;padding:10px 14px;border:1px solid var(--violet-l20b);border-radius:12px;background:rgba(11,7,22,.94)}
.fr-shell h4{margin:0 0 8px;font:800 11px var(--vexa-font-mono);letter-spacing:.12em;color:var(--violet-300)}
.fr-shell ul{margin:0;padding-left:18px;display:grid;gap:4px;font-size:12px;color:var(--gray-300)}
.fr-back,.fr-panel>button,.fr-save-bar button{background:var(--violet-l09);border:1px solid var(--violet-l22b);color:var(--violet-300);border-radius:8px;padding:6px 12px;font:700 10px var(--vexa-font-mono);letter-spacing:.06em;cursor:pointer}
.fr-back:hover,.fr-panel>button:hover,.fr-save-bar button:hover{border-color:var(--violet-400)}
.fr-save-bar button:disabled{opacity:.5;cursor:not-allowed}
.fr-back{margin-top:10px}
.fr-constraints{padding:14px;border-radius:12px;border:1px solid rgba(245,158,11,.35);background:var(--violet-l08b)}
.fr-custom{background:var(--violet-l06);border:1px solid var(--violet-l22b);border-radius:8px;color:var(--gray-200);padding:6px 8px;font:600 12px var(--vexa-font-mono)}
.fr-custom:focus{outline:none;border-color:var(--violet-400)}
.fr-save-bar button:first-of-type{margin-left:auto}
@media (max-width:1180px){.fr-workbench,.fr-guide-row{grid-template-columns:1fr}}
@media (max-width:720px){.fr-counter-grid{grid-template-columns:1fr}}
`;
