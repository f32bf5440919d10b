import { describe, expect, it } from "vitest";
import { CLOSE_AND_QUIT, CLOSE_AND_QUIT_NOTE } from "../../guide/close-and-quit";
import * as content from "./guide-content";

function texts(value: unknown): string[] {
  if (typeof value === "string") return [value];
  if (Array.isArray(value)) return value.flatMap(texts);
  if (value && typeof value === "object") return Object.values(value).flatMap(texts);
  return [];
}

describe("guide texts", () => {
  it("word the close-and-quit rows for this platform's shell", () => {
    expect(CLOSE_AND_QUIT.map((r) => r.label)).toEqual([
      "RED X · BACKGROUND OFF",
      "RED X · BACKGROUND ON",
      "TRAY MENU · QUIT",
      "CLOSING A DETACHED SURFACE",
      "QUIT · ASLEEP · POWERED OFF",
      "FORCE-QUIT OR CRASH",
    ]);
    expect(CLOSE_AND_QUIT.find((r) => r.id === "quit")?.action).toBe("Quit in the tray menu");
  });

  it.each(["Mac", "Command+Q", "COMMAND+Q", "Dock", "App Nap", "menu-bar"])("never name %s", (word) => {
    const all = [...texts(content), ...texts(CLOSE_AND_QUIT), CLOSE_AND_QUIT_NOTE];
    expect(all.filter((t) => t.includes(word))).toEqual([]);
  });
});
