// @vitest-environment happy-dom
import { describe, expect, it, vi } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import { VaultGate } from "./VaultGate";
import type { PinStatusResult, SecurityClient } from "./pin-client";
import { domRoot } from "../../tests/unit-support/dom-root";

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

  // The first check takes the answer asked before the gate mounted; a later
  // check (RETRY) asks the client again.
  it.each([
    { name: "a PIN is set", first: { ok: true, status: "ok", pinSet: true, lockedSeconds: 0 }, shown: "Enter your 4-digit Master PIN", retried: false },
    { name: "no PIN yet", first: { ok: true, status: "ok", pinSet: false, lockedSeconds: 0 }, shown: "Create a 4-digit Master PIN", retried: false },
    {
      name: "the service was unreachable",
      first: { ok: false, status: "offline", pinSet: null, lockedSeconds: 0 },
      shown: "Create a 4-digit Master PIN",
      retried: true,
    },
  ])("takes the status asked before it mounted when $name", async ({ first, shown, retried }) => {
    localStorage.clear();
    const fetchPinStatus = vi.fn(async () => ({ ok: true, status: "ok", pinSet: false, lockedSeconds: 0 }));
    const client = { fetchPinStatus } as unknown as SecurityClient;
    await act(async () =>
      render(
        <VaultGate client={client} firstStatus={Promise.resolve(first as PinStatusResult)}>
          unlocked
        </VaultGate>,
        root(),
      ),
    );
    await flush();
    expect(fetchPinStatus).not.toHaveBeenCalled();
    if (retried) {
      expect(root().textContent).toContain("Vexa's local service is not reachable yet.");
      await act(async () => root().querySelector<HTMLButtonElement>(".vault-retry")!.click());
      await flush();
      expect(fetchPinStatus).toHaveBeenCalledTimes(1);
    }
    expect(root().textContent).toContain(shown);
  });
});
