// The desktop surfaces the Control Center opens and closes, and what their
// cards and the detail panel read for a given open state. The window
// operations themselves are bound by the view; outside the shell every
// surface reads unavailable.
export type SurfaceWindow = "cockpit-mini" | "cockpit" | "ghost" | "halo" | "assistant";

export interface DetachedSurface {
  eyebrow: string;
  label: string;
  window: SurfaceWindow;
  shortcut: string;
  accent: string;
  description: string;
  // Opening Mini hands over from the in-app HUD.
  closesHud: boolean;
}

export const DETACHED_SURFACES: readonly DetachedSurface[] = Object.freeze([
  {
    eyebrow: "DETACHED BAR",
    label: "Mini Cockpit",
    window: "cockpit-mini",
    shortcut: "Ctrl+Shift+M",
    accent: "#6EE7B7",
    description: "Compact horizontal bar with essential operator metrics.",
    closesHud: true,
  },
  {
    eyebrow: "DETACHED PANEL",
    label: "Full Cockpit",
    window: "cockpit",
    shortcut: "Ctrl+Shift+F",
    accent: "#818CF8",
    description: "Full-size detached cockpit with all metric surfaces.",
    closesHud: false,
  },
  {
    eyebrow: "FLOATING READOUT",
    label: "Ghost",
    window: "ghost",
    shortcut: "Ctrl+Shift+G",
    accent: "#A5B4FC",
    description: "Ultra-minimal floating text readout. Right-click to configure.",
    closesHud: false,
  },
  {
    eyebrow: "GAUGE SURFACE",
    label: "HALO",
    window: "halo",
    shortcut: "Ctrl+Shift+H",
    accent: "#F59E0B",
    description: "Radial gauge overlay with up to 3 concentric arcs. Open with Ctrl+Shift+H.",
    closesHud: false,
  },
  {
    eyebrow: "AI ASSISTANT",
    label: "Vexa Assistant",
    window: "assistant",
    shortcut: "Ctrl+Shift+A",
    accent: "#67E8F9",
    description: "Detached AI assistant with model selection and context awareness.",
    closesHud: false,
  },
] as DetachedSurface[]);

export type OpenStates = Readonly<Partial<Record<SurfaceWindow, boolean>>>;

export const ALL_CLOSED: OpenStates = Object.freeze({ "cockpit-mini": false, cockpit: false, ghost: false, halo: false, assistant: false });

export function surfacePill(shell: boolean, open: boolean): "OPEN" | "CLOSED" | "UNAVAILABLE" {
  if (!shell) return "UNAVAILABLE";
  return open ? "OPEN" : "CLOSED";
}

export function surfaceButton(open: boolean, busy: boolean): string {
  if (busy) return "...";
  return open ? "CLOSE" : "OPEN";
}

// "Vexa Assistant" -> "VA"; at most three letters.
export function surfaceInitials(label: string): string {
  return label
    .split(/\s+/)
    .filter((w) => w !== "")
    .slice(0, 3)
    .map((w) => w[0].toUpperCase())
    .join("");
}

export interface SurfaceDetail {
  surface: DetachedSurface;
  kicker: "SELECTED SURFACE" | "OPEN SURFACE" | "READY SURFACE";
  bestFor: string;
  status: { text: "UPDATING" | "OPEN" | "CLOSED" | "UNAVAILABLE"; tone: "amber" | "green" | "neutral" };
  type: string;
  shortcut: string;
  action: "Close ready" | "Open ready" | "Desktop app";
  initials: string;
}

// The panel follows the selected surface, else the first open one, else
// the first of all.
export function surfaceDetail(args: { selected: SurfaceWindow | null; open: OpenStates; busy: SurfaceWindow | null; shell: boolean }): SurfaceDetail {
  const chosen = args.selected ? DETACHED_SURFACES.find((s) => s.window === args.selected) : undefined;
  const surface = chosen ?? DETACHED_SURFACES.find((s) => args.open[s.window] === true) ?? DETACHED_SURFACES[0];
  const open = args.open[surface.window] === true;
  const status: SurfaceDetail["status"] = !args.shell
    ? { text: "UNAVAILABLE", tone: "neutral" }
    : args.busy === surface.window
      ? { text: "UPDATING", tone: "amber" }
      : open
        ? { text: "OPEN", tone: "green" }
        : { text: "CLOSED", tone: "neutral" };
  return {
    surface,
    kicker: chosen ? "SELECTED SURFACE" : open ? "OPEN SURFACE" : "READY SURFACE",
    bestFor: `Best for: ${surface.description}`,
    status,
    type: surface.eyebrow,
    shortcut: surface.shortcut,
    action: !args.shell ? "Desktop app" : open ? "Close ready" : "Open ready",
    initials: surfaceInitials(surface.label),
  };
}
