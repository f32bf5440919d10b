// The Control Center's style sheet: the navigation card beside the pane,
// surface cards, the cell composer, preset cards and the appearance grid.
export const CONTROL_CENTER_STYLES = `
.ctl-root{display:flex;flex-direction:column;gap:14px}
.ctl-heading{font:800 18px var(--vexa-font-mono);letter-spacing:.16em;margin:0;color:var(--indigo-l95)}
.ctl-frame{display:grid;grid-template-columns:300px minmax(0,1fr);gap:14px;align-items:start}
@media (max-width:1180px){.ctl-frame{grid-template-columns:1fr}.ctl-nav{position:static!important}}
.ctl-card{background:rgba(18,12,34,.78);border:1px solid var(--violet-l20);border-radius:14px;padding:14px 16px}
.ctl-nav{position:sticky;top:12px;display:flex;flex-direction:column;gap:6px}
.ctl-kicker{font:700 10px var(--vexa-font-mono);letter-spacing:.16em;color:var(--violet-l60);text-transform:uppercase}
.ctl-title{font:700 15px var(--vexa-font-sans);color:var(--violet-50);margin:2px 0}
.ctl-muted{color:var(--violet-l70);font-size:12px;line-height:1.45;margin:2px 0}
.ctl-nav-item{display:grid;grid-template-columns:26px 1fr auto;gap:8px;align-items:start;text-align:left;background:transparent;border:1px solid transparent;border-left:3px solid var(--accent);border-radius:10px;color:var(--gray-200);padding:8px 10px;cursor:pointer}
.ctl-nav-item:hover,.ctl-nav-item[aria-selected="true"]{background:var(--violet-l13);border-color:var(--violet-l22b);border-left-color:var(--accent)}
.ctl-nav-num{font:700 11px var(--vexa-font-mono);color:var(--accent)}
.ctl-nav-label{font:600 13px var(--vexa-font-sans);display:block}
.ctl-nav-desc{font-size:11px;color:var(--violet-l60);display:block;margin-top:2px}
.ctl-badge{display:inline-block;font:700 10px var(--vexa-font-mono);letter-spacing:.1em;padding:2px 8px;border-radius:999px;border:1px solid currentColor;white-space:nowrap}
.ctl-pane{display:flex;flex-direction:column;gap:14px;min-width:0}
.ctl-pane-header{border-top:3px solid var(--accent)}
.ctl-split{display:grid;grid-template-columns:minmax(0,1.12fr) minmax(260px,.88fr);gap:14px;align-items:start}
@media (max-width:980px){.ctl-split{grid-template-columns:1fr}}
.ctl-row{display:flex;flex-wrap:wrap;gap:8px;align-items:center}
.ctl-spread{display:flex;justify-content:space-between;gap:10px;align-items:center;flex-wrap:wrap}
.ctl-root button{background:var(--violet-l09);border:1px solid var(--violet-l22b);color:var(--gray-200);border-radius:8px;padding:5px 10px;font:600 11px var(--vexa-font-mono);cursor:pointer}
.ctl-root button:disabled{opacity:.45;cursor:not-allowed}
.ctl-root .ctl-nav-item{font:inherit;padding:8px 10px}
.ctl-surface-grid{display:grid;grid-template-columns:repeat(6,minmax(0,1fr));gap:10px}
@media (max-width:760px){.ctl-surface-grid{grid-template-columns:1fr}.ctl-surface-grid>*{grid-column:auto!important}}
.ctl-surface{grid-column:span 2;border:1px solid var(--violet-l20);border-top:3px solid var(--accent);border-radius:12px;padding:10px 12px;background:var(--violet-l08b);display:flex;flex-direction:column;gap:6px}
.ctl-surface.wide{grid-column:span 3}
.ctl-surface[data-selected="true"]{border-color:var(--accent)}
.ctl-pill{font:700 10px var(--vexa-font-mono);letter-spacing:.1em;padding:2px 8px;border-radius:999px;background:var(--violet-l13)}
.ctl-pill[data-state="OPEN"]{color:var(--emerald-400)}.ctl-pill[data-state="CLOSED"]{color:var(--violet-l70)}.ctl-pill[data-state="UNAVAILABLE"]{color:var(--violet-l60)}
.ctl-stats{display:grid;grid-template-columns:repeat(4,minmax(0,1fr));gap:8px}
.ctl-stat{background:var(--violet-l08b);border:1px solid var(--violet-l20);border-radius:10px;padding:6px 8px}
.ctl-stat b{display:block;font:700 12px var(--vexa-font-mono)}
.ctl-initials{width:56px;height:56px;border-radius:14px;display:grid;place-items:center;font:800 18px var(--vexa-font-mono);border:1px solid var(--accent);color:var(--accent)}
.ctl-proof{display:grid;grid-template-columns:repeat(3,minmax(0,1fr));gap:8px}
.ctl-field{background:var(--violet-l08b);border:1px solid var(--violet-l20);border-radius:10px;padding:6px 8px;font-size:12px;overflow-wrap:anywhere}
.ctl-field[data-tone="fail"]{border-color:var(--red-400);color:var(--red-300)}
.ctl-status{font-size:12px}.ctl-status[data-tone="success"],.ctl-status[data-tone="green"]{color:var(--emerald-400)}.ctl-status[data-tone="warn"],.ctl-status[data-tone="amber"]{color:var(--amber-400)}
.ctl-surface-tabs{display:grid;grid-template-columns:repeat(4,minmax(0,1fr));gap:8px}
.ctl-surface-tab{text-align:left;display:flex;flex-direction:column;gap:2px}
.ctl-root .ctl-surface-tab[aria-pressed="true"]{border-color:var(--indigo-400);background:var(--indigo-l17)}
.ctl-columns{display:grid;grid-template-columns:1fr 1fr;gap:10px;align-items:start}
.ctl-columns>div{display:flex;flex-direction:column;gap:10px}
.ctl-group{border:1px solid var(--violet-l20);border-left:3px solid var(--accent);border-radius:12px;padding:8px 10px;background:var(--violet-l08b)}
.ctl-cell{display:grid;grid-template-columns:1fr auto;gap:6px;padding:6px 0;border-top:1px solid var(--violet-l14b)}
.ctl-cell>button{align-self:center}
.ctl-cell small{display:block;color:var(--violet-l60);font-size:11px}
.ctl-chip{font:600 9px var(--vexa-font-mono);padding:1px 5px;border-radius:6px;border:1px solid var(--violet-l22b);color:var(--violet-l60)}
.ctl-chip[data-editing="true"]{color:var(--violet-300);border-color:var(--indigo-400)}
.ctl-presets{display:grid;grid-template-columns:repeat(auto-fill,minmax(260px,1fr));gap:10px}
.ctl-preset{border:1px solid var(--violet-l20);border-top:3px solid var(--accent);border-radius:12px;padding:10px 12px;background:var(--violet-l08b);display:flex;flex-direction:column;gap:6px}
.ctl-preset[data-active="true"]{border-color:var(--accent)}
.ctl-preset>.ctl-chip,.ctl-grid2>.ctl-badge{align-self:flex-start;justify-self:start}
.ctl-picker{position:relative}
.ctl-picker-list{position:absolute;left:0;top:calc(100% + 6px);min-width:280px;max-height:280px;overflow:auto;background:var(--violet-l08b);border:1px solid var(--violet-l22b);border-radius:10px;padding:6px;z-index:40}
.ctl-picker-row{display:flex!important;justify-content:space-between;width:100%;gap:8px;margin:2px 0}
.ctl-grid2{display:grid;grid-template-columns:repeat(auto-fill,minmax(240px,1fr));gap:8px}
.ctl-toggle{border:1px solid var(--violet-l20);border-radius:10px;padding:8px 10px;background:var(--violet-l08b)}
.ctl-root label.ctl-check{display:flex;gap:8px;align-items:flex-start;font-size:12px}
`;
