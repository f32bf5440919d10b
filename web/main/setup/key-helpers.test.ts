import { describe, expect, it } from "vitest";
import {
  apiKeyActions,
  apiKeySettingsPatch,
  formatStatusTime,
  keyDeleteOutcome,
  keyRevealOutcome,
  keyRevealState,
  keySourceLabel,
  keySourceTooltip,
  maskKey,
  masterPinInputError,
  moneyWithPartial,
} from "./key-helpers";

describe("masks and times", () => {
  it.each([
    ["sk-12345abcd", "sk-12345••••"],
    ["short", "short"],
    ["", ""],
    [null, ""],
  ])("maskKey(%j) = %j", (key, mask) => expect(maskKey(key)).toBe(mask));

  it("formats a readable time with the first comma turned into a dot", () => {
    const text = formatStatusTime("2026-03-04T05:06:00");
    expect(text).toMatch(/^Mar 4 · 5:06\sAM$/);
  });

  it.each([["not a time"], [null], [""], [{}]])("an unreadable time %j gives empty text", (t) => expect(formatStatusTime(t)).toBe(""));

  it.each([
    [1.5, true, "$1.50+"],
    [1.5, false, "$1.50"],
    [null, true, "—"],
  ])("money %j partial %s reads %s", (amount, partial, text) => expect(moneyWithPartial(amount, partial)).toBe(text));
});

describe("Master PIN and reveal requests", () => {
  it.each([
    ["", "Enter the 4-digit Master PIN."],
    ["12a4", "PIN must be 4 digits."],
    ["12345", "PIN must be 4 digits."],
    ["0420", ""],
  ])("PIN %j: %j", (pin, error) => expect(masterPinInputError(pin)).toBe(error));

  it.each([
    [["  OpenAI ", "", "OpenAI"], { provider: "openai", label: "OpenAI", purpose: "reveal" }],
    [["anthropic", "alpha", "", "copy"], { provider: "anthropic", label: "anthropic · alpha", purpose: "copy" }],
    [["", "", ""], { provider: "", label: "Provider" }],
  ])("keyRevealState%j", (args, expected) => {
    const state = keyRevealState(...(args as [string, string, string, string]));
    expect(state).toMatchObject({ ...expected, pin: "", error: "", busy: false });
  });

  it("patches the settings with the trimmed key", () => {
    expect(apiKeySettingsPatch("openai", "  sk-abc \n")).toEqual({ api_keys: { openai: "sk-abc" } });
  });
});

describe("outcome texts", () => {
  it.each([
    ["copy", true, "", "success", "OpenAI key copied.", "Copied after Master PIN unlock."],
    ["reveal", true, "", "success", "OpenAI key revealed for 12 seconds.", "Unlocked with Master PIN. Hide or wait for automatic masking."],
    ["peek", false, "", "error", "OpenAI key reveal failed.", "Stored vault key is unavailable right now."],
    ["copy", false, "Wrong PIN.", "error", "OpenAI key copy failed.", "Wrong PIN."],
  ])("%s ok %s", (purpose, ok, detail, tone, message, shown) => {
    expect(keyRevealOutcome("OpenAI", purpose, ok, detail)).toEqual({ tone, message, detail: shown });
  });

  it.each([
    [true, true, "", "OpenAI vault key deleted.", "Environment key remains active. No vault key is stored for this provider."],
    [false, true, "", "OpenAI vault key deleted.", "No vault key is stored for this provider."],
    [false, false, "", "OpenAI key delete failed.", "The live backend did not accept this credential delete request."],
  ])("delete with env %s ok %s", (env, ok, detail, message, shown) => {
    expect(keyDeleteOutcome("OpenAI", env, ok, detail)).toMatchObject({ message, detail: shown });
  });
});

describe("actions and source wording", () => {
  it.each([
    ["live", true, { hasVaultKey: true, hasEnvKey: false }, { canSave: true, canReveal: true, canDelete: true, saveLabel: "UPDATE KEY" }],
    ["live", false, { hasVaultKey: false, hasEnvKey: true }, { canSave: false, canReveal: false, canDelete: false, saveLabel: "UPDATE KEY" }],
    ["live", true, { hasVaultKey: false, hasEnvKey: false }, { canSave: true, canReveal: false, canDelete: false, saveLabel: "SAVE KEY" }],
    ["sandbox", true, { hasVaultKey: true, hasEnvKey: false }, { canSave: true, canReveal: false, canDelete: true, saveLabel: "UPDATE DEMO KEY" }],
    ["showcase", true, { hasVaultKey: false, hasEnvKey: true }, { canSave: true, canReveal: false, canDelete: false, saveLabel: "SAVE DEMO KEY" }],
  ])("%s draft %s %j", (mode, draft, row, actions) => expect(apiKeyActions(mode, draft, row)).toEqual(actions));

  it.each([
    ["env", "ENV ACTIVE", "Read from the backend environment; not stored by Vexa."],
    ["vault", "VAULT SAVED", "Sealed in Vexa's local database on this computer, encrypted with a key file kept beside it."],
    ["local", "LOCAL SAVED", "Sealed in Vexa's local database on this computer, encrypted with a key file kept beside it."],
    [null, "SAVED ON THIS COMPUTER", "Sealed in Vexa's local database on this computer, encrypted with a key file kept beside it."],
  ])("source %j", (source, label, tooltip) => {
    expect([keySourceLabel(source), keySourceTooltip(source)]).toEqual([label, tooltip]);
  });
});
