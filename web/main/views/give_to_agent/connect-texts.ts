// The texts and small rules of the automatic connection: what an
// integration error code means to the operator, the state names, paths as
// shown, and the command that starts Claude Code in a project.
const ERROR_TEXTS: Readonly<Record<string, string>> = {
  not_a_directory: "That project folder doesn't exist or isn't a folder. Check the path and try again.",
  not_absolute: "Enter the full project folder path, starting with /. Paste the path without surrounding shell quotes.",
  not_a_git_repo: "That folder isn't a git project.",
  invalid_settings_json: "Its .claude/settings.local.json isn't valid JSON, so Vexa won't touch it.",
  concurrent_modification: "The settings file changed while connecting — try again.",
  ingest_disabled: "Vexa's local reporting service isn't enabled in this runtime.",
};
const UNSAFE_TEXT = "That folder's settings look unusual (a link or another owner), so Vexa won't change them.";
const OTHER_TEXT = "Vexa couldn't prepare the change.";

export function integrationErrorText(code: string | null | undefined): string {
  const c = code ?? "";
  const text = ERROR_TEXTS[c] ?? (c.startsWith("unsafe_") ? UNSAFE_TEXT : OTHER_TEXT);
  return c === "" ? text : `${text} (Diagnostic: ${c})`;
}

const STATES: Readonly<Record<string, string>> = {
  connected: "Connected",
  incomplete: "Needs repair",
  outdated: "Needs update",
  missing: "Not installed",
  unreadable: "Can't read settings",
};
export function integrationStateText(state: string): string {
  return STATES[state] ?? state;
}

// What connecting did about Claude Code's status line (the service's
// status_line answer), said to the operator; null when there is nothing to say.
export interface StatusLineAnswer {
  state: "added" | "kept_yours" | "not_requested";
  found_in: string | null;
  command: string;
}
export function statusLineText(answer: StatusLineAnswer | null | undefined, when: "preview" | "connected"): string | null {
  if (!answer) return null;
  if (answer.state === "added")
    return when === "preview"
      ? "Vexa will also set Claude Code's status line, which hands Vexa your 5-hour and weekly usage limits as Claude Code sees them."
      : "Claude Code's status line now reports your 5-hour and weekly usage limits to Vexa.";
  if (answer.state === "kept_yours")
    return `You already have a Claude Code status line${answer.found_in ? ` (in ${answer.found_in})` : ""}; Vexa keeps it as it is. To have Vexa track your usage limits too, let your status line pass its input on: read it once (input=$(cat)), run printf '%s' "$input" | <Vexa's status-line command> >/dev/null, then draw your line from "$input".`;
  return null;
}

export function singleQuoted(text: string): string {
  return `'${text.replace(/'/g, "'\\''")}'`;
}

export function startCommand(projectRoot: string): string {
  return `cd ${singleQuoted(projectRoot)} && claude`;
}

export function lastFolderName(path: string): string {
  const parts = path.split("/").filter((p) => p !== "");
  return parts.length > 0 ? parts[parts.length - 1] : path;
}

export const WAITING_AFTER_MS = 120000;
export function waitingTooLong(installedAt: string, nowMs: number): boolean {
  const t = Date.parse(installedAt);
  return !Number.isNaN(t) && nowMs - t >= WAITING_AFTER_MS;
}
