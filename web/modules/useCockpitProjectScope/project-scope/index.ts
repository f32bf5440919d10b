// Cockpit project scope: the record, the scope view model, its presenters and
// the page hook. The display preferences, model labels and demo engine share
// this module (they sit in its group folders) and are re-exported here.
export * from "./scope-record";
export * from "./scope-view";
export * from "./scope-presenters";
export * from "./useCockpitProjectScope";
export * from "../display-prefs/index";
