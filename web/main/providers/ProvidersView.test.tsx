// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import type { ProviderStoreSnapshot } from "../../limits/index";
import { normalizeSettings } from "../settings/settings-record";
import type { VaultState } from "./useVault";
import { ProvidersView, type ProvidersViewProps } from "./ProvidersView";

let root: HTMLElement;

beforeEach(() => {
  root = document.createElement("div");
  document.body.append(root);
});

afterEach(() => {
  render(null, root);
  root.remove();
});

function snapshotWith(active: string[]): ProviderStoreSnapshot {
  return {
    state: { activeProviders: active, activeModels: {}, apiKeys: {}, limits: {} },
    persistenceError: null,
    hydrated: true,
    nativeUnreadable: false,
    unreadableEdits: null,
  } as unknown as ProviderStoreSnapshot;
}

function show(props: Partial<ProvidersViewProps>) {
  const vault = { readouts: {}, maskedKeys: {}, persistProviderKey: vi.fn(async () => true) };
  const all: ProvidersViewProps = {
    appMode: "live",
    settings: normalizeSettings({}),
    providerStats: {},
    backgroundStatus: null,
    vault: vault as unknown as VaultState,
    store: null,
    snapshot: snapshotWith([]),
    navigate: () => {},
    saveLimitSettings: async () => null,
    selectForAnalysis: () => {},
    selectForBurn: () => {},
    ...props,
  };
  act(() => render(<ProvidersView {...all} />, root));
  return vault;
}

const card = (p: string) => root.querySelector<HTMLElement>(`.provider-card[data-provider="${p}"]`);

function type(field: HTMLInputElement | null | undefined, value: string, event: "input" | "change") {
  act(() => {
    if (!field) throw new Error("no field");
    field.value = value;
    field.dispatchEvent(new Event(event, { bubbles: true }));
  });
}

describe("the Providers view", () => {
  it("refuses a key draft of five characters or fewer and sends a longer one trimmed", async () => {
    const vault = show({ snapshot: snapshotWith(["openai"]) });
    const panel = card("openai")?.querySelector('[data-testid="api-key-panel"]');
    const button = (text: string) => [...(panel?.querySelectorAll("button") ?? [])].find((b) => b.textContent?.trim() === text);
    act(() => button("PROVISION KEY")?.click());
    const field = panel?.querySelector<HTMLInputElement>("input");
    type(field, " sk-4  ", "input");
    await act(async () => button("SAVE")?.click());
    expect(vault.persistProviderKey).not.toHaveBeenCalled();
    expect(panel?.querySelector('[role="alert"]')).not.toBeNull();
    type(field, "  sk-live-123456 ", "input");
    await act(async () => button("SAVE")?.click());
    expect(vault.persistProviderKey).toHaveBeenCalledWith("openai", "sk-live-123456");
  });
});
