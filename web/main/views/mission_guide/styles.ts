// The guide's layout: two-column blocks and card grids that fall back to
// fewer columns as the window narrows (cards never narrower than their
// minimum width, nor wider than the page).
export const GUIDE_STYLES = `
.mission-guide-view{display:grid;gap:14px;min-width:0;color:var(--gray-200)}
.guide-heading{margin:0;font:800 18px var(--vexa-font-mono);letter-spacing:.16em}
.guide-panel{background:rgba(20,14,38,.72);border:1px solid var(--violet-l20b);border-radius:14px;padding:14px;min-width:0;display:grid;gap:10px;align-content:start}
.guide-panel h2{margin:0;font:800 13px var(--vexa-font-mono);letter-spacing:.14em}
.guide-panel p{margin:0;font-size:13px;line-height:1.5;color:var(--gray-300)}
.guide-split{display:flex;flex-wrap:wrap;gap:14px;align-items:stretch}
.guide-split.brief>.guide-main{flex:1.35 1 420px}
.guide-split.brief>.guide-side{flex:.95 1 320px;display:grid;gap:10px;align-content:start}
.guide-split.readiness>.guide-main{flex:1.08 1 420px}
.guide-split.readiness>.guide-side{flex:.92 1 320px}
.guide-split>*{min-width:min(320px,100%)}
.guide-badges{display:flex;flex-wrap:wrap;gap:6px}
.guide-badge{display:inline-block;border:1px solid;border-radius:999px;padding:2px 9px;font:800 10px var(--vexa-font-mono);letter-spacing:.08em;white-space:nowrap}
.guide-grid{display:grid;gap:10px}
.guide-grid.tiles{grid-template-columns:repeat(auto-fit,minmax(min(180px,100%),1fr))}
.guide-grid.pairs{grid-template-columns:repeat(auto-fit,minmax(min(240px,100%),1fr))}
.guide-grid.map,.guide-grid.closing{grid-template-columns:repeat(auto-fit,minmax(min(260px,100%),1fr))}
.guide-grid.cards{grid-template-columns:repeat(auto-fit,minmax(min(300px,100%),1fr))}
@media (min-width:1200px){.guide-grid.cards{grid-template-columns:repeat(3,minmax(0,1fr))}}
.guide-tile{border:1px solid;border-radius:10px;padding:10px;display:grid;gap:3px;min-width:0}
.guide-tile span{font:800 10px var(--vexa-font-mono);letter-spacing:.12em}
.guide-tile strong{font:800 14px var(--vexa-font-mono);overflow-wrap:anywhere}
.guide-tile small{color:var(--gray-400);font-size:11px}
.guide-card{border:1px solid;border-radius:12px;padding:12px;min-width:0}
.guide-card header{display:flex;flex-wrap:wrap;gap:6px;align-items:center;justify-content:space-between;margin-bottom:6px}
.guide-card h3{margin:0;font:800 11px var(--vexa-font-mono);letter-spacing:.12em;overflow-wrap:anywhere}
.guide-card ul,.guide-card ol{margin:0;padding-left:18px;display:grid;gap:5px;font-size:12px;line-height:1.45;color:var(--gray-300)}
.guide-card p{margin:0;font-size:12px;line-height:1.45;color:var(--gray-300)}
.guide-card.compact{padding:10px}
.guide-panel-head{display:flex;flex-wrap:wrap;gap:8px;justify-content:space-between;align-items:flex-start}
.guide-footnote{font-size:11px!important;color:var(--gray-400)!important}
.guide-side>.guide-card+.guide-card{margin-top:0}
.guide-panel.guide-side{display:grid;gap:8px}
`;
