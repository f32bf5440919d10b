// The option picker's style sheet (classes prefixed option-picker-), for the
// views that draw a picker to carry beside their own.
export const OPTION_PICKER_CSS = `
.option-picker{position:relative;min-width:0}
.option-picker-trigger{display:grid;grid-template-columns:minmax(0,1fr) auto;align-items:center;gap:1px 8px;width:100%;padding:7px 10px;border:1px solid var(--violet-l22b);border-radius:8px;background:var(--violet-l06);color:var(--gray-200);text-align:left;font:600 12px var(--vexa-font-sans);cursor:pointer}
.option-picker-trigger:hover,.option-picker-trigger[aria-expanded="true"]{border-color:var(--violet-400)}
.option-picker-trigger>span:last-child{grid-column:2;grid-row:1 / span 2;color:var(--violet-l60)}
.option-picker-label{overflow:hidden;text-overflow:ellipsis;white-space:nowrap}
.option-picker-sub{grid-column:1;overflow:hidden;text-overflow:ellipsis;white-space:nowrap;font:500 10px var(--vexa-font-mono);color:var(--gray-400)}
.option-picker-list{display:grid;align-content:start;gap:4px;padding:8px;border:1px solid var(--violet-l22b);border-radius:10px;background:var(--violet-l08b);box-shadow:0 16px 40px var(--black-abb)}
.option-picker-head{display:flex;justify-content:space-between;padding:2px 4px;font:800 10px var(--vexa-font-mono);letter-spacing:.12em;text-transform:uppercase;color:var(--violet-l60)}
.option-picker-search{padding:6px 8px;border:1px solid var(--violet-l22b);border-radius:8px;background:var(--violet-l06);color:var(--gray-200);font:600 12px var(--vexa-font-mono)}
.option-picker-search:focus{outline:none;border-color:var(--violet-400)}
.option-picker-list>[role="listbox"]{display:grid;gap:2px}
.option-picker-empty{padding:8px;font-size:12px;color:var(--gray-400)}
.option-picker-option{display:grid;grid-template-columns:minmax(0,1fr) auto;gap:1px 8px;width:100%;padding:6px 8px;border:1px solid transparent;border-radius:8px;background:transparent;color:var(--gray-200);text-align:left;font:600 12px var(--vexa-font-sans);cursor:pointer}
.option-picker-option:hover{background:var(--violet-l13)}
.option-picker-option.selected{border-color:var(--violet-400);background:var(--violet-l18)}
.option-picker-option:disabled{opacity:.5;cursor:not-allowed}
.option-picker-option .option-picker-meta{grid-column:2;grid-row:1 / span 2;align-self:center;font:800 9px var(--vexa-font-mono);letter-spacing:.1em;color:var(--violet-300)}
`;
