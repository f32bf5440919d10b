// The option picker's style sheet (classes prefixed option-picker-), for the
// views that draw a picker to carry beside their own.
export const OPTION_PICKER_CSS = `
.option-picker{position:relative;min-width:0}
.option-picker-trigger{display:grid;grid-template-columns:minmax(0,1fr) auto;align-items:center;gap:1px 8px;width:100%;padding:7px 10px;border:1px solid #2E2250;border-radius:8px;background:#0B0716;color:#E5E7EB;text-align:left;font:600 12px "Outfit",system-ui,sans-serif;cursor:pointer}
.option-picker-trigger:hover,.option-picker-trigger[aria-expanded="true"]{border-color:#A78BFA}
.option-picker-trigger>span:last-child{grid-column:2;grid-row:1 / span 2;color:#8B7FB5}
.option-picker-label{overflow:hidden;text-overflow:ellipsis;white-space:nowrap}
.option-picker-sub{grid-column:1;overflow:hidden;text-overflow:ellipsis;white-space:nowrap;font:500 10px "JetBrains Mono",monospace;color:#9CA3AF}
.option-picker-list{display:grid;align-content:start;gap:4px;padding:8px;border:1px solid #2E2250;border-radius:10px;background:#0F0A1E;box-shadow:0 16px 40px #000b}
.option-picker-head{display:flex;justify-content:space-between;padding:2px 4px;font:800 10px "JetBrains Mono",monospace;letter-spacing:.12em;text-transform:uppercase;color:#8B7FB5}
.option-picker-search{padding:6px 8px;border:1px solid #2E2250;border-radius:8px;background:#0B0716;color:#E5E7EB;font:600 12px "JetBrains Mono",monospace}
.option-picker-search:focus{outline:none;border-color:#A78BFA}
.option-picker-list>[role="listbox"]{display:grid;gap:2px}
.option-picker-empty{padding:8px;font-size:12px;color:#9CA3AF}
.option-picker-option{display:grid;grid-template-columns:minmax(0,1fr) auto;gap:1px 8px;width:100%;padding:6px 8px;border:1px solid transparent;border-radius:8px;background:transparent;color:#E5E7EB;text-align:left;font:600 12px "Outfit",system-ui,sans-serif;cursor:pointer}
.option-picker-option:hover{background:#1A1230}
.option-picker-option.selected{border-color:#A78BFA;background:#221842}
.option-picker-option:disabled{opacity:.5;cursor:not-allowed}
.option-picker-option .option-picker-meta{grid-column:2;grid-row:1 / span 2;align-self:center;font:800 9px "JetBrains Mono",monospace;letter-spacing:.1em;color:#C4B5FD}
`;
