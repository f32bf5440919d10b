// Spend formats, budget cycle and alert-delivery posture shared by every surface.
export * from "./spend-format";
export * from "./spend-amounts";
export * from "./budget-cycle";
export * from "./alert-posture";
export * from "./json-readers";
