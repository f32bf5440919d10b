// @vitest-environment happy-dom
import { describe, expect, it, vi } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import { ApiKeyPanel, type ApiKeyPanelProps, KEY_SAVE_REFUSED } from "./ApiKeyPanel";
import { domRoot } from "../../tests/unit-support/dom-root";

const root = domRoot();

const button = (text: string) => [...root().querySelectorAll<HTMLButtonElement>("button")].find((b) => b.textContent?.trim() === text);
const input = () => root().querySelector<HTMLInputElement>("input");

function show(props: Partial<ApiKeyPanelProps> = {}) {
  const onSave = props.onSave ?? vi.fn(() => Promise.resolve(true));
  act(() => render(<ApiKeyPanel providerId="openai" providerName="OpenAI" {...props} onSave={onSave} />, root()));
  return onSave;
}

async function typeAndSave(key: string) {
  act(() => {
    const field = input();
    if (!field) throw new Error("no key field");
    field.value = key;
    field.dispatchEvent(new Event("input", { bubbles: true }));
  });
  await act(async () => button("SAVE")?.click());
}

describe("the API key panel", () => {
  it("offers PROVISION KEY without a key and saves through the callback", async () => {
    const onSave = show();
    expect(root().textContent).toContain("NO KEY CONFIGURED");
    act(() => button("PROVISION KEY")?.click());
    expect(input()?.type).toBe("password");
    expect(input()?.placeholder).toBe("Enter OpenAI API key...");
    await typeAndSave("sk-test-123");
    expect(onSave).toHaveBeenCalledWith("openai", "sk-test-123");
    expect(input()).toBeNull();
  });

  it.each(["", "   "])("SAVE stays disabled while the draft is %j, and Enter sends nothing", async (key) => {
    const onSave = show();
    act(() => button("PROVISION KEY")?.click());
    expect(button("SAVE")?.disabled).toBe(true);
    act(() => {
      const field = input();
      if (!field) throw new Error("no key field");
      field.value = key;
      field.dispatchEvent(new Event("input", { bubbles: true }));
    });
    expect(button("SAVE")?.disabled).toBe(true);
    await act(async () => {
      root()
        .querySelector("form")
        ?.dispatchEvent(new Event("submit", { bubbles: true, cancelable: true }));
    });
    expect(onSave).not.toHaveBeenCalled();
    expect(input()).not.toBeNull();
  });

  it.each([
    [undefined, false],
    [false, true],
  ])("a save answering %j keeps the editor open: %s", async (answer, open) => {
    show({ onSave: () => Promise.resolve(answer) });
    act(() => button("PROVISION KEY")?.click());
    await typeAndSave("sk-x");
    expect(input() !== null).toBe(open);
    expect(root().textContent?.includes(KEY_SAVE_REFUSED)).toBe(open);
  });

  it("a save that throws counts as refused", async () => {
    show({ onSave: () => Promise.reject(new Error("offline")) });
    act(() => button("PROVISION KEY")?.click());
    await typeAndSave("sk-x");
    expect(root().textContent).toContain(KEY_SAVE_REFUSED);
  });

  it("shows the saved mask and source, and ABORT restores the key", () => {
    show({ savedMask: "sk-proj-••••", savedSource: "vault", currentKey: "sk-proj-1234" });
    expect(root().querySelector('[data-testid="api-key-mask"]')?.textContent).toBe("sk-proj-••••");
    const chip = root().querySelector<HTMLElement>(".api-key-source");
    expect(chip?.textContent).toBe("✓ VAULT SAVED");
    expect(chip?.title).toContain("local database on this computer");
    act(() => button("REPLACE")?.click());
    expect(input()?.value).toBe("sk-proj-1234");
    act(() => {
      const field = input();
      if (field) {
        field.value = "changed";
        field.dispatchEvent(new Event("input", { bubbles: true }));
      }
    });
    act(() => button("ABORT")?.click());
    act(() => button("REPLACE")?.click());
    expect(input()?.value).toBe("sk-proj-1234");
  });

  it("holds the key visible only while the eye is pressed", () => {
    show();
    act(() => button("PROVISION KEY")?.click());
    const eye = root().querySelector<HTMLButtonElement>('[title="Hold to reveal"]');
    act(() => {
      eye?.dispatchEvent(new Event("pointerdown", { bubbles: true }));
    });
    expect(input()?.type).toBe("text");
    act(() => {
      eye?.dispatchEvent(new Event("pointerup", { bubbles: true }));
    });
    expect(input()?.type).toBe("password");
  });

  it("disables RUN SYNC NOW for an unsupported collector and CLEAR STATUS without a readout", () => {
    const onValidate = vi.fn();
    show({ onValidate, onRunSync: vi.fn(), syncStatus: { status: "unsupported" } });
    expect(button("RUN SYNC NOW")?.disabled).toBe(true);
    expect(button("RUN SYNC NOW")?.title).toBe("No autonomous backend collector is implemented for this provider yet.");
    expect(button("CLEAR STATUS")?.disabled).toBe(true);
    act(() => button("VALIDATE CREDENTIAL")?.click());
    expect(onValidate).toHaveBeenCalledWith("openai");
  });

  it("shows the readout with its delta", () => {
    show({ onValidate: vi.fn(), diagnosticReadout: { message: "Credential accepted.", rows_added: 2, requests_added: 1, cost_added: 0.25 } });
    expect(root().querySelector('[data-testid="api-key-readout"]')?.textContent).toContain("Delta: +2 rows · +1 requests · +$0.25");
    expect(button("CLEAR STATUS")?.disabled).toBe(false);
  });
});
