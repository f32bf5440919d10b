import { describe, expect, it } from "vitest";
import { integrationErrorText, integrationStateText, startCommand, statusLineText, waitingTooLong } from "./connect-texts";

describe("connection texts", () => {
  it.each([
    ["not_absolute", "Enter the full project folder path, starting with /. Paste the path without surrounding shell quotes. (Diagnostic: not_absolute)"],
    ["unsafe_link", "That folder's settings look unusual (a link or another owner), so Vexa won't change them. (Diagnostic: unsafe_link)"],
    ["local_service_unreachable", "Vexa couldn't prepare the change. (Diagnostic: local_service_unreachable)"],
    ["", "Vexa couldn't prepare the change."],
  ])("explains %j", (code, text) => {
    expect(integrationErrorText(code)).toBe(text);
  });

  it("names the states", () => {
    expect(["connected", "incomplete", "outdated", "missing", "unreadable"].map(integrationStateText)).toEqual([
      "Connected",
      "Needs repair",
      "Needs update",
      "Not installed",
      "Can't read settings",
    ]);
  });

  it("says what connecting did about the status line, and how to combine one the user has", () => {
    const command = "'/opt/vexa/vexa-agent-hook' statusline --marker vexa-monitor-v1 --usage-file '/home/me/.claude/vexa-usage.jsonl'";
    expect(statusLineText({ state: "added", found_in: null, command }, "connected")).toBe(
      "Claude Code's status line now reports your 5-hour and weekly usage limits to Vexa.",
    );
    const kept = statusLineText({ state: "kept_yours", found_in: "/home/me/.claude/settings.json", command }, "preview");
    expect(kept).toContain("(in /home/me/.claude/settings.json)");
    expect(kept).toContain("Vexa keeps it as it is");
    expect(kept).toContain(`printf '%s' "$input" |`);
    expect(statusLineText({ state: "not_requested", found_in: null, command }, "connected")).toBeNull();
    expect(statusLineText(undefined, "preview")).toBeNull();
  });

  it("quotes the project root in the start command", () => {
    expect(startCommand("/home/me/it's here")).toBe("cd '/home/me/it'\\''s here' && claude");
  });

  it("waits two minutes before saying it is still waiting", () => {
    const at = "2026-01-02T10:00:00.000Z";
    expect(waitingTooLong(at, Date.parse(at) + 119999)).toBe(false);
    expect(waitingTooLong(at, Date.parse(at) + 150000)).toBe(true);
    expect(waitingTooLong("soon", 0)).toBe(false);
  });
});
