// @vitest-environment happy-dom
import { describe, expect, it, vi } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import { domRoot } from "../../../tests/unit-support/dom-root";
import { ApiVaultTab } from "./ApiVaultTab";
import type { VaultState } from "./useVault";

const root = domRoot();

function show(backgroundStatus: unknown, deleted: boolean) {
  const vault = {
    store: { mode: "live", providers: {} },
    drafts: {},
    notices: {},
    readouts: {},
    revealed: {},
    prompt: null,
    deleteProviderKey: vi.fn(async () => deleted),
    setNotice: vi.fn(),
  };
  act(() =>
    render(
      <ApiVaultTab
        appMode="live"
        settingsMasked={{ openai: "sk-a...1234" }}
        projectMasked={{}}
        onDeleteOverride={async () => true}
        backgroundStatus={backgroundStatus}
        vault={vault as unknown as VaultState}
      />,
      root(),
    ),
  );
  const button = (text: string, scope: ParentNode = root()) => [...scope.querySelectorAll("button")].find((b) => b.textContent?.trim() === text);
  act(() => button("MANAGE VAULT")?.click());
  return { vault, button };
}

const rowOf = (p: string) => root().querySelector<HTMLElement>(`.vault-row[data-provider="${p}"]`)!;
const pills = (p: string) => [...rowOf(p).querySelectorAll<HTMLElement>(".vault-pill")].map((el) => [el.textContent, el.style.color]);
const proxied = (rows: number) => ({ capture_breakdown: { proxy_request: { stored_rows: rows } } });

describe("the API Vault rows", () => {
  it("shows a partial proxy tier as PARTIAL in amber, with or without rows", () => {
    show({ api: { providers: { together: proxied(2), openai: proxied(3) } }, proxy: { providers: {} } }, true);
    expect(pills("together")).toContainEqual(["PARTIAL · 2 ROWS", "#FBBF24"]);
    expect(pills("alibaba")).toContainEqual(["PARTIAL", "#FBBF24"]);
    expect(pills("openai")).toContainEqual(["ACTIVE · 3 ROWS", "#67E8F9"]);
  });

  it.each([
    [true, { tone: "success", message: "OpenAI vault key deleted.", detail: "No vault key is stored for this provider." }],
    [false, { tone: "error", message: "OpenAI key delete failed.", detail: "The live backend did not accept this credential delete request." }],
  ])("answers a key delete that succeeded (%s) with the vault's delete outcome", async (deleted, notice) => {
    const { vault, button } = show({}, deleted);
    await act(async () => button("DELETE KEY", rowOf("openai"))?.click());
    expect(vault.deleteProviderKey).toHaveBeenCalledWith("openai");
    expect(vault.setNotice).toHaveBeenCalledWith("openai", notice);
  });
});
