// The main window's one view table: the nav lists it, the view switch renders
// from it, and the views it gives a loader are built as modules of their own,
// loaded on first use (bundle-modules.ts names those modules).
import type { ComponentType } from "preact";
import type { ViewSlices } from "./view-inputs";

export type LazyViewModule = { default: ComponentType<ViewSlices> };

export interface ViewEntry {
  id: string;
  // A view without a label is shown inside another view only, never as a nav
  // entry of its own.
  icon: string;
  label: string;
  // Loads a lazy view's module; eager views are built into the main module.
  load?: () => Promise<LazyViewModule>;
}

export const VIEW_TABLE: readonly ViewEntry[] = Object.freeze([
  { id: "dashboard", icon: "◫", label: "Dashboard" },
  { id: "give_to_agent", icon: "⇢", label: "Give to Agent", load: () => import("../views/give_to_agent/index") },
  { id: "projects", icon: "🌌", label: "Projects", load: () => import("../views/projects/index") },
  { id: "burn", icon: "🔥", label: "Burn Rate" },
  { id: "billing", icon: "💳", label: "Billing", load: () => import("../views/billing/index") },
  { id: "providers", icon: "⬡", label: "Providers" },
  { id: "models", icon: "◆", label: "Models" },
  { id: "limits", icon: "🎯", label: "Limits", load: () => import("../views/limits/index") },
  { id: "alerts_center", icon: "🔔", label: "Alerts", load: () => import("../views/alerts_center/index") },
  { id: "flight_rules", icon: "✈", label: "Flight Rules" },
  { id: "assistant", icon: "✦", label: "Vexa Assistant", load: () => import("../views/assistant/index") },
  { id: "analysis", icon: "📊", label: "Analysis", load: () => import("../views/analysis/index") },
  { id: "threat", icon: "🌎", label: "Signal Intelligence" },
  { id: "replay", icon: "⏱", label: "Replay" },
  { id: "alerts", icon: "⚡", label: "Terminal" },
  { id: "control", icon: "⚙", label: "Control Center" },
  { id: "mission_guide", icon: "🛰", label: "Mission Control Guide" },
  // Shown inside Burn Rate.
  { id: "token_intelligence", icon: "", label: "", load: () => import("../views/token_intelligence/index") },
]);

// The views the nav lists, in its order.
export const VIEWS: readonly ViewEntry[] = VIEW_TABLE.filter((v) => v.label !== "");
