// The style sheet of the provider cards, the API Vault and the credential
// manager, rendered by the views that use them.
export const PROVIDER_STYLES = `
.providers-view button,.control-center-tabs button{background:var(--violet-l09);border:1px solid var(--violet-l22b);color:var(--gray-200);border-radius:8px;padding:5px 10px;font:600 11px var(--vexa-font-mono);cursor:pointer}
.providers-view button:disabled,.control-center-tabs button:disabled{opacity:.45;cursor:not-allowed}
.providers-view input,.control-center-tabs input,.control-center-tabs select{background:var(--violet-l06);border:1px solid var(--violet-l22b);color:var(--gray-200);border-radius:8px;padding:5px 8px;font:12px var(--vexa-font-mono)}
.providers-view h2{margin:0;font:800 20px var(--vexa-font-mono);letter-spacing:.12em}
.providers-subtitle{color:var(--violet-l60);font:600 11px var(--vexa-font-mono);letter-spacing:.08em}
.providers-nav,.provider-links,.provider-models,.credential-actions,.credential-add,.vault-row-main,.provider-collector{display:flex;flex-wrap:wrap;gap:6px;align-items:center}
.providers-tier h3{font:700 12px var(--vexa-font-mono);letter-spacing:.14em;color:var(--violet-300);margin:18px 0 8px}
.providers-grid{display:grid;grid-template-columns:repeat(auto-fill,minmax(340px,1fr));gap:12px}
.provider-card{background:rgba(20,14,38,.72);border:1px solid var(--violet-l20b);border-radius:14px;padding:14px;display:grid;gap:10px;align-content:start}
.provider-card-head{display:grid;grid-template-columns:auto 1fr auto auto;gap:10px;align-items:center}
.provider-icon,.vault-badge{display:inline-flex;align-items:center;justify-content:center;min-width:34px;height:34px;border-radius:10px;color:var(--violet-l04);font-weight:800}
.provider-meta,.provider-spend,.provider-storage-hint,.credential-dates{font:11px var(--vexa-font-mono);color:var(--gray-400)}
.provider-toggle[data-active="true"],.provider-models button[data-active="true"]{border-color:var(--emerald-400);color:var(--emerald-400)}
.provider-limits{display:flex;gap:10px}
.provider-limits label{display:grid;gap:4px;font:600 10px var(--vexa-font-mono);color:var(--violet-l60)}
.provider-key-editor{display:grid;gap:6px;border-top:1px solid var(--violet-l20b);padding-top:8px}
.provider-key-error,.credential-error{color:var(--red-400);font-size:12px;margin:0}
.api-vault-head{display:flex;align-items:center;gap:10px}
.api-vault-head h3{margin:0;flex:1}
.eyebrow{font:700 10px var(--vexa-font-mono);letter-spacing:.16em;color:var(--violet-l60)}
.vault-verification{border:1px dashed var(--violet-l28);border-radius:10px;padding:10px;margin:10px 0;font-size:12px}
.vault-row{border-top:1px solid var(--violet-l20b);padding:10px 0;display:grid;gap:6px}
.vault-name{font-weight:700;min-width:110px}
.vault-pill{border-radius:999px;padding:2px 8px;font:700 10px var(--vexa-font-mono)}
.vault-masked,.vault-revealed{font:12px var(--vexa-font-mono);color:var(--gray-400)}
.vault-revealed{color:var(--amber-200);background:var(--amber-l09);padding:2px 6px;border-radius:6px}
.vault-pin-prompt{display:flex;gap:6px;align-items:center}
.vault-pin-error{color:var(--red-400);font-size:12px}
.vault-notice{margin:0;font-size:12px}
.vault-notice span{color:var(--gray-400)}
.tone-success{color:var(--emerald-400)}.tone-error{color:var(--red-400)}.tone-warn{color:var(--amber-400)}.tone-info{color:var(--blue-l76)}
.vault-readout{border:1px solid currentColor;border-radius:10px;padding:8px;font-size:12px}
.vault-readout p{margin:2px 0}
.vault-modes{border:1px solid var(--violet-l20b);border-radius:10px;padding:8px 10px;font-size:12px}
.vault-modes p{margin:2px 0}
.vault-modes-head{font-weight:700;color:var(--violet-300)}
.vault-modes-unknown{color:var(--amber-400)}
.vault-modes ul{list-style:none;margin:4px 0;padding:0;display:grid;gap:2px}
.vault-modes li{display:flex;justify-content:space-between;gap:10px}
.vault-mode-later{opacity:.5}
.vault-modes-foot{color:var(--gray-400);font-size:11px}
.vault-diagnostics summary{cursor:pointer;font:600 11px var(--vexa-font-mono);color:var(--violet-300)}
.credential-manager{border:1px solid var(--violet-l22b);border-radius:12px;padding:10px;display:grid;gap:8px;background:var(--violet-l06)}
.credential-manager header{display:flex;justify-content:space-between;gap:8px}
.credential-manager h4{margin:0}
.credential-rows{list-style:none;margin:0;padding:0;display:grid;gap:6px}
.credential-row{border-radius:10px;padding:8px;display:grid;gap:4px}
.credential-row-head{display:flex;gap:8px;align-items:center;flex-wrap:wrap;font-size:12px}
.credential-type{border:1px solid var(--violet-l28);border-radius:999px;padding:1px 6px;font-size:10px}
.credential-demo-note,.credential-adc-note{color:var(--amber-300);font-size:12px;margin:0}
.cc-provider-switches{border-top:1px solid var(--violet-l20b);padding:8px 0;display:flex;flex-wrap:wrap;gap:6px;align-items:center}
.cc-model-switches{display:flex;flex-wrap:wrap;gap:8px;width:100%;font-size:11px}
.cc-model-switches span{display:inline-flex;gap:4px;align-items:center}
.cc-enforcement,.cc-recording{display:flex;gap:10px;align-items:center;flex-wrap:wrap;margin:8px 0}
.cc-enforcement-hint{border:1px solid var(--amber-400);border-radius:10px;padding:8px;color:var(--amber-200)}
.cc-budget-field{display:flex;gap:8px;align-items:center;margin:6px 0}
.cc-semantics,.cc-alerts-card{border:1px solid var(--violet-l20b);border-radius:10px;padding:10px;margin:10px 0;font-size:12px}
.cc-alerts-chips{display:flex;flex-wrap:wrap;gap:6px;margin-top:8px}
`;
