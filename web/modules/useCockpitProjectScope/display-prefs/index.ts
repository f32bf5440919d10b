// Cockpit display preferences: the record, its normaliser and the page hook.
export * from "./prefs-record";
export * from "./useCockpitDisplayPrefs";
