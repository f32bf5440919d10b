// @vitest-environment happy-dom
import { describe, expect, it, vi } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import { VaultGate } from "./VaultGate";
import type { SecurityClient } from "./pin-client";
import { domRoot } from "../../tests/dom-root";

const root = domRoot();

const flush = () => act(async () => new Promise((r) => setTimeout(r, 0)));

// Each digit put in its field and announced, all in one go: keys that come
// faster than the gate redraws (a quick typist, a paste, a busy machine).
function typeAtOnce(pin: string) {
  const fields = [...root().querySelectorAll<HTMLInputElement>(".vault-pin-input")];
  [...pin].forEach((digit, i) => {
    fields[i].value = digit;
    fields[i].dispatchEvent(new Event("input", { bubbles: true }));
  });
}

describe("VaultGate", () => {
  it("keeps every digit of a PIN typed faster than it redraws, and the confirm step shows with the first field focused", async () => {
    localStorage.clear();
    const saveMasterPin = vi.fn(async () => ({ ok: true, status: "ok", message: "" }));
    const client = {
      fetchPinStatus: async () => ({ ok: true, status: "ok", pinSet: false, lockedSeconds: 0 }),
      saveMasterPin,
    } as unknown as SecurityClient;
    await act(async () => render(<VaultGate client={client}>unlocked</VaultGate>, root()));
    await flush();
    expect(root().textContent).toContain("Create a 4-digit Master PIN");
    await act(async () => typeAtOnce("2468"));
    expect(root().textContent).toContain("Re-enter the new PIN to confirm.");
    expect(document.activeElement).toBe(root().querySelector(".vault-pin-input"));
    await act(async () => typeAtOnce("2468"));
    await flush();
    expect(saveMasterPin).toHaveBeenCalledWith("2468", null, true);
    expect(root().textContent).toContain("ACCESS GRANTED");
  });
});
