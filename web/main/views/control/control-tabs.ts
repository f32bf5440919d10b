// The Control Center's tabs, in navigation order. The description shows in
// the navigation list and in the pane header alike.
export type ControlTabId = "surfaces" | "display" | "presets" | "appearance" | "api_vault" | "traffic" | "alerts";

export interface ControlTab {
  id: ControlTabId;
  label: string;
  eyebrow: string;
  accent: string;
  description: string;
  layout: "stack" | "split";
}

export const CONTROL_TABS: readonly ControlTab[] = Object.freeze([
  {
    id: "surfaces",
    label: "Detached Surfaces",
    eyebrow: "Launch & manage",
    accent: "#6EE7B7",
    description: "Open, close, and check status for Mini, Full, Ghost, HALO, and Vexa Assistant.",
    layout: "stack",
  },
  {
    id: "display",
    label: "Cockpit Display",
    eyebrow: "Metrics & layout",
    accent: "#818CF8",
    description: "Choose which metrics each cockpit surface displays and how many slots to fill.",
    layout: "split",
  },
  {
    id: "presets",
    label: "View Presets",
    eyebrow: "Quick setups",
    accent: "#C084FC",
    description: "Apply named cockpit configurations that set metric visibility across all surfaces at once.",
    layout: "stack",
  },
  {
    id: "appearance",
    label: "Appearance",
    eyebrow: "Visual tuning",
    accent: "#67E8F9",
    description: "Signal glow, ping light, source separation, detached materials, and Mini visual form.",
    layout: "stack",
  },
  {
    id: "api_vault",
    label: "API Vault",
    eyebrow: "Credentials",
    accent: "#F472B6",
    description: "Manage API credentials, view provider status, and run connection diagnostics.",
    layout: "stack",
  },
  {
    id: "traffic",
    label: "Traffic Control",
    eyebrow: "Kill switches",
    accent: "#22D3EE",
    description: "Global and granular traffic-block controls for providers, models, and projects.",
    layout: "stack",
  },
  {
    id: "alerts",
    label: "Alerts & Budget",
    eyebrow: "Thresholds",
    accent: "#F59E0B",
    description: "Budget enforcement, warning thresholds, background recording, and the link to the dedicated Alerts page.",
    layout: "stack",
  },
] as ControlTab[]);

// An unknown id reads as the first tab.
export function controlTab(id: string): ControlTab {
  return CONTROL_TABS.find((t) => t.id === id) ?? CONTROL_TABS[0];
}

// "01" .. "07".
export function tabNumber(index: number): string {
  return String(index + 1).padStart(2, "0");
}
