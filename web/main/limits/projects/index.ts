// Project records: normalisers, the list and summary views draw, the project
// limit editor's values and patch, and demo-usage edits.
export * from "./records";
export * from "./edits";
