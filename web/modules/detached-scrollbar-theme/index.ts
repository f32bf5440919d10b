// Thin, tinted scrollbars for the HALO and Ghost selectors.
export const DETACHED_SELECTOR_SCROLL_CLASS = "detached-selector-scroll";

const TRACK = "rgba(15,23,42,0.34)";

export const detachedSelectorScrollStyle = {
  scrollbarWidth: "thin",
  scrollbarColor: `rgba(147,197,253,0.58) ${TRACK}`,
} as const;

export const detachedSelectorScrollCss = `
.${DETACHED_SELECTOR_SCROLL_CLASS} { scrollbar-width: thin; scrollbar-color: rgba(147,197,253,0.58) ${TRACK}; }
.${DETACHED_SELECTOR_SCROLL_CLASS}::-webkit-scrollbar { width: 8px; height: 8px; }
.${DETACHED_SELECTOR_SCROLL_CLASS}::-webkit-scrollbar-track { background: ${TRACK}; border-radius: 8px; }
.${DETACHED_SELECTOR_SCROLL_CLASS}::-webkit-scrollbar-thumb {
  background: linear-gradient(180deg, rgba(147,197,253,0.62), rgba(100,116,139,0.58));
  border: 2px solid ${TRACK}; border-radius: 8px; box-shadow: inset 0 0 0 1px rgba(255,255,255,0.06);
}
.${DETACHED_SELECTOR_SCROLL_CLASS}::-webkit-scrollbar-thumb:hover { background: linear-gradient(180deg, rgba(191,219,254,0.78), rgba(148,163,184,0.70)); }
.${DETACHED_SELECTOR_SCROLL_CLASS}::-webkit-scrollbar-thumb:active { background: linear-gradient(180deg, rgba(219,234,254,0.88), rgba(147,197,253,0.78)); }
.${DETACHED_SELECTOR_SCROLL_CLASS}::-webkit-scrollbar-button { width: 0; height: 0; background: transparent; }
.${DETACHED_SELECTOR_SCROLL_CLASS}::-webkit-scrollbar-corner { background: transparent; }
`;
