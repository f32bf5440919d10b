// @vitest-environment happy-dom
import { describe, expect, it, vi } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import type { ProviderStoreSnapshot } from "../../limits/index";
import { normalizeSettings, type SettingsRecord } from "../../settings/settings-record";
import type { VaultState } from "./useVault";
import { ProvidersView, type ProvidersViewProps } from "./index";
import { domRoot } from "../../../tests/unit-support/dom-root";

const root = domRoot();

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
  act(() => render(<ProvidersView {...all} />, root()));
  return vault;
}

const card = (p: string) => root().querySelector<HTMLElement>(`.provider-card[data-provider="${p}"]`);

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

  it("keeps both of two quick limit edits on different providers", async () => {
    // A fake settings service: each save is answered when the test says so
    // and stores the policy it was sent, with the next revision.
    let stored: SettingsRecord = normalizeSettings({ limits_revision: "r1", enforced_limits_v1: { providers: {} } });
    const sent: Record<string, unknown>[] = [];
    const answers: (() => void)[] = [];
    const saveLimitSettings = (changes: unknown) =>
      new Promise<SettingsRecord | null>((resolve) => {
        const given = changes as Record<string, unknown>;
        sent.push(given);
        answers.push(() => {
          // Without a revision of its own the writer names the newest one.
          if ((given.expected_limits_revision ?? stored.limits_revision) !== stored.limits_revision) throw new Error("revision conflict");
          stored = normalizeSettings({ ...stored, enforced_limits_v1: given.enforced_limits_v1, limits_revision: `r${sent.length + 1}` });
          resolve(stored);
        });
      });
    show({ settings: stored, saveLimitSettings });
    const edit = (p: string, value: string) => {
      act(() => card(p)?.querySelector<HTMLButtonElement>(".provider-caret")?.click());
      type(card(p)?.querySelector<HTMLInputElement>('input[aria-label$="budget limit in dollars"]'), value, "change");
    };
    edit("anthropic", "100");
    edit("openai", "50");
    // The second edit waits for the first save's answer.
    await act(async () => {});
    expect(sent).toHaveLength(1);
    await act(async () => answers[0]());
    await act(async () => {});
    expect(sent).toHaveLength(2);
    await act(async () => answers[1]());
    const providers = (stored.enforced_limits_v1 as { providers: Record<string, { budget: { monthly: { limit: number } } }> }).providers;
    expect(providers.anthropic?.budget.monthly.limit).toBe(100);
    expect(providers.openai?.budget.monthly.limit).toBe(50);
    expect(sent[1].expected_limits_revision).toBe("r2");
  });
});
