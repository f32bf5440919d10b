import { describe, expect, it } from "vitest";
import { composeHandoffRequest } from "../../modules/vexa-doctor-snapshot/index";
import { identityLine, insertState, keptStorageStatus, neutralizedNote, notStoredMessage, storageChip } from "./editor-model";

describe("template editor texts", () => {
  it.each([
    ["ok", "ON THIS DEVICE"],
    ["empty", "ON THIS DEVICE"],
    ["corrupt", "ON THIS DEVICE"],
    ["unavailable", "NOT SAVING"],
    ["write_failed", "NOT SAVING"],
    ["unsupported_version", "NEWER VERSION"],
  ])("status %s shows %s", (status, chip) => {
    expect(storageChip(keptStorageStatus(status)).chip).toBe(chip);
  });

  it.each([
    ["NOT SAVED", "unavailable", true, "Device storage unavailable · your edits are still in the editor"],
    ["TEMPLATE NOT CHANGED", "unsupported_version", false, "Templates were saved by a newer Vexa · nothing changed"],
    ["QUICK CHOICE NOT CHANGED", "strange", false, "Could not write to device storage · nothing changed"],
  ])("%s for %s", (title, status, save, detail) => {
    expect(notStoredMessage(title, status, save)).toEqual({ message: title, detail, tone: "warn", durationMs: 6000 });
  });

  it("names the exact payload, or the draft and what is sent now", () => {
    const saved = composeHandoffRequest({});
    const draft = composeHandoffRequest({}, { customTemplate: "Other" });
    const hash = (d: string) => d.split(":")[1];
    expect(identityLine(null, saved)).toBe(`EXACT PAYLOAD · ${saved.text.length} chars · #${hash(saved.digest)} — COPY ONLY and INSERT send exactly this`);
    expect(identityLine(draft, saved)).toBe(
      `DRAFT · ${draft.text.length} chars · #${hash(draft.digest)} — NOT what is sent until you save. Sent now: ${saved.text.length} chars · #${hash(saved.digest)}`,
    );
  });

  it.each([
    [0, ""],
    [1, "1 line imitating system, developer or protected markers is quoted as your text and carry no authority."],
    [2, "2 lines imitating system, developer or protected markers are quoted as your text and carry no authority."],
  ])("neutralised note for %d", (n, note) => {
    expect(neutralizedNote(n)).toBe(note);
  });

  it.each([
    ["live", "t1", true],
    ["live", null, false],
    ["showcase", "t1", false],
  ])("insert in %s with page %s", (mode, page, enabled) => {
    expect(insertState(mode, page).enabled).toBe(enabled);
  });
});
