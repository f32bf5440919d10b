// The Flight Rules view's own style sheet (classes prefixed fr-), in the
// Limits view's violet palette it is reached from; green and amber keep
// their meaning (live or ready, and demo or warning).
export const FLIGHT_RULES_CSS = `
.fr-shell{display:flex;flex-direction:column;gap:16px;padding:8px 4px 80px;color:#E5E7EB}
.fr-hero{padding:20px;border:1px solid #2A1F48;border-radius:14px;background:#0F0A1E}
.fr-kicker{font-size:11px;letter-spacing:.2em;text-transform:uppercase;color:#A78BFA}
.fr-badges{display:flex;flex-wrap:wrap;gap:8px;margin-top:12px}
.fr-chip{font-size:11px;padding:3px 8px;border-radius:999px;border:1px solid #2E2250;background:#120C22}
.fr-chip.live,.fr-chip.ready{color:#6EE7B7;border-color:rgba(16,185,129,.5)}
.fr-chip.info{color:#C4B5FD;border-color:#A78BFA}
.fr-chip.demo{color:#FCD34D;border-color:rgba(245,158,11,.5)}
.fr-chip.muted{color:#9CA3AF}
.fr-status-callout{display:flex;flex-direction:column;gap:4px;padding:12px 16px;border-radius:12px;border:1px solid rgba(16,185,129,.4);background:#10B98112;color:#A7F3D0}
.fr-status-callout.warning{border-color:rgba(245,158,11,.5);background:#F59E0B14;color:#FDE68A}
.fr-counter-grid{display:grid;grid-template-columns:repeat(2,minmax(0,1fr));gap:12px}
.fr-counter{display:flex;flex-direction:column;gap:4px;padding:12px;border:1px solid #2A1F48;border-radius:12px;background:#0F0A1E}
.fr-counter b{font-size:22px}
.fr-workbench,.fr-guide-row{display:grid;grid-template-columns:2fr 1fr;gap:12px}
fieldset.fr-workbench,fieldset.fr-panel{margin:0;min-width:0}
fieldset.fr-workbench{border:0;padding:0}
fieldset:disabled .fr-mode-card{cursor:default}
.fr-modes{display:grid;grid-template-columns:repeat(3,minmax(0,1fr));gap:10px}
.fr-mode-card{display:flex;flex-direction:column;gap:6px;text-align:left;padding:14px;border-radius:12px;border:1px solid #2A1F48;background:#0F0A1E;color:inherit;cursor:pointer}
.fr-mode-card.selected{border-color:#A78BFA;background:#221842;box-shadow:0 0 0 1px #A78BFA inset}
.fr-panel{padding:14px;border:1px solid #2A1F48;border-radius:12px;background:#0F0A1E}
.fr-provider-grid{display:grid;grid-template-columns:repeat(auto-fill,minmax(260px,1fr));gap:10px}
.fr-provider-card{display:flex;flex-direction:column;gap:6px;padding:12px;border-radius:10px;border:1px solid #2A1F48;background:#0B0716}
.fr-provider-head{display:flex;justify-content:space-between;align-items:center}
.fr-save-bar{position:sticky;bottom:0;display:flex;gap:12px;align-items:center;padding:10px 14px;border:1px solid #2A1F48;border-radius:12px;background:rgba(11,7,22,.94)}
.fr-shell h4{margin:0 0 8px;font:800 11px "JetBrains Mono",monospace;letter-spacing:.12em;color:#C4B5FD}
.fr-shell ul{margin:0;padding-left:18px;display:grid;gap:4px;font-size:12px;color:#D1D5DB}
.fr-back,.fr-panel>button,.fr-save-bar button{background:#120C22;border:1px solid #2E2250;color:#C4B5FD;border-radius:8px;padding:6px 12px;font:700 10px "JetBrains Mono",monospace;letter-spacing:.06em;cursor:pointer}
.fr-back:hover,.fr-panel>button:hover,.fr-save-bar button:hover{border-color:#A78BFA}
.fr-save-bar button:disabled{opacity:.5;cursor:not-allowed}
.fr-back{margin-top:10px}
.fr-constraints{padding:14px;border-radius:12px;border:1px solid rgba(245,158,11,.35);background:#0F0A1E}
.fr-custom{background:#0B0716;border:1px solid #2E2250;border-radius:8px;color:#E5E7EB;padding:6px 8px;font:600 12px "JetBrains Mono",monospace}
.fr-custom:focus{outline:none;border-color:#A78BFA}
.fr-save-bar button:first-of-type{margin-left:auto}
@media (max-width:1180px){.fr-workbench,.fr-guide-row{grid-template-columns:1fr}}
@media (max-width:720px){.fr-counter-grid{grid-template-columns:1fr}}
`;
