// What keeps running after each way of closing a window or quitting, as this
// desktop shell behaves on Linux. The Mission Control Guide shows every row
// as a card; the live setup checklist shows the same rows as a list.
export type GuideTone = "verified" | "estimated" | "demo" | "current" | "future" | "neutral";

export interface CloseQuitRow {
  id: string;
  label: string;
  tone: GuideTone;
  action: string;
  result: string;
}

export const CLOSE_AND_QUIT: readonly CloseQuitRow[] = Object.freeze([
  {
    id: "red-x-default",
    label: "RED X · BACKGROUND OFF",
    tone: "current",
    action: "Red X on the main window (Background Monitoring OFF, the default)",
    result: "Quits Vexa completely: every Vexa window closes, the local backend is stopped, and nothing keeps running or alerting.",
  },
  {
    id: "red-x-resident",
    label: "RED X · BACKGROUND ON",
    tone: "current",
    action: "Red X on the main window (Background Monitoring ON)",
    result:
      "Hides the main window to the system tray. Vexa and its local backend stay resident, so alerts remain eligible to fire, but delivery while hidden is not yet verified on this computer: run Test Background Alert. Reopen with Open Main App in the tray.",
  },
  {
    id: "quit",
    label: "TRAY MENU · QUIT",
    tone: "verified",
    action: "Quit in the tray menu",
    result: "Always a full quit, whatever Background Monitoring says: all windows close and the local backend is stopped.",
  },
  {
    id: "detached",
    label: "CLOSING A DETACHED SURFACE",
    tone: "neutral",
    action: "Red X or hide on Cockpit, Mini, HALO, Ghost or Assistant",
    result: "Hides only that surface. Vexa keeps running and never quits from a detached window.",
  },
  {
    id: "gaps",
    label: "QUIT · ASLEEP · POWERED OFF",
    tone: "estimated",
    action: "Vexa quit, computer asleep or powered off",
    result:
      "Vexa-generated alerts on every channel (desktop, email, SMS and the rest) need Vexa running, so none are sent. Covering these gaps takes a monitoring service that runs outside Vexa.",
  },
  {
    id: "crash",
    label: "FORCE-QUIT OR CRASH",
    tone: "neutral",
    action: "Vexa force-quit or crashed",
    result:
      "Once loaded, the local backend notices within a second that Vexa is gone. It then starts a graceful shutdown and forces an exit about 10 seconds later if that hangs.",
  },
]);

export const CLOSE_AND_QUIT_NOTE =
  "Start at login is off unless you turn it on (Alerts > Advanced, START AT LOGIN). Close and quit behavior was read from the desktop shell source; whether alerts actually arrive while Vexa is hidden is only proven by Test Background Alert on this computer.";
