export * from "./integration-status";
export * from "./setup-steps";
export * from "./key-helpers";
export { ApiKeyPanel, KEY_SAVE_REFUSED, type ApiKeyPanelProps } from "./ApiKeyPanel";
export * from "./key-panel-texts";
export { LiveSetupChecklist } from "./LiveSetupChecklist";
