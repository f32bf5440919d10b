// @vitest-environment happy-dom
import { describe, expect, it, vi } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import { normalizeNotificationSettings } from "./notification-prefs";
import type { ApiClient } from "../../runtime/api/client";
import { DELIVERY_STATUS_POLL_MS, useAlertDelivery } from "./useAlertDelivery";
import { domRoot } from "../../tests/unit-support/dom-root";
import { fakeService } from "../../tests/unit-support/fake-service";

const root = domRoot();

let renders = 0;
function Probe({ prefs, client }: { prefs: unknown; client: ApiClient }) {
  renders++;
  useAlertDelivery(
    {
      appMode: "live",
      prefs: normalizeNotificationSettings(prefs),
      killSwitchActive: false,
      updateSetting: async () => true,
      currentBudgetAlert: null,
      enforcedLimit: 0,
      enforcedWarning: 0,
      spendUsd: null,
      spendPartial: false,
    },
    client,
  );
  return null;
}

describe("the alert delivery state", () => {
  it("re-reads the delivery status when the notification preferences change, not on every new settings record", async () => {
    const service = fakeService(() => ({ status: 200, body: {} }));
    const statusReads = () => service.calls.filter(({ path }) => path === "/notifications/status").length;
    const show = (prefs: unknown) => act(() => render(<Probe prefs={prefs} client={service.client} />, root()));
    await show({ master_enabled: false });
    expect(statusReads()).toBe(1);
    // Equal preferences in a freshly built record, as each data round brings.
    await show({ master_enabled: false });
    await show({ master_enabled: false });
    expect(statusReads()).toBe(1);
    await show({ master_enabled: true });
    expect(statusReads()).toBe(2);
  });

  it("re-reads the delivery status every few seconds while the window shows, redraws only for a changed one, and asks nothing while hidden", async () => {
    let state: DocumentVisibilityState = "visible";
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => state });
    vi.useFakeTimers();
    try {
      // Each answer carries the moment the service built it, as the service's do.
      let master = true;
      const service = fakeService(() => ({ status: 200, body: { master_enabled: master, generated_at: new Date(Date.now()).toISOString() } }));
      const statusReads = () => service.calls.filter(({ path }) => path === "/notifications/status").length;
      await act(() => render(<Probe prefs={{ master_enabled: true }} client={service.client} />, root()));
      expect(statusReads()).toBe(1);
      await act(async () => {
        await vi.advanceTimersByTimeAsync(DELIVERY_STATUS_POLL_MS);
      });
      const settled = renders;
      await act(async () => {
        await vi.advanceTimersByTimeAsync(DELIVERY_STATUS_POLL_MS);
      });
      expect(statusReads()).toBe(3);
      expect(renders).toBe(settled);
      master = false;
      await act(async () => {
        await vi.advanceTimersByTimeAsync(DELIVERY_STATUS_POLL_MS);
      });
      expect(renders).toBeGreaterThan(settled);

      state = "hidden";
      document.dispatchEvent(new Event("visibilitychange"));
      await act(async () => {
        await vi.advanceTimersByTimeAsync(DELIVERY_STATUS_POLL_MS * 4);
      });
      expect(statusReads()).toBe(4);
    } finally {
      act(() => render(null, root()));
      vi.useRealTimers();
      delete (document as { visibilityState?: unknown }).visibilityState;
    }
  });
});
