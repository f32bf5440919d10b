// @vitest-environment happy-dom
// The Billing view left open in the demo modes: the window redraws on every
// step of its clocks and of the demo, mostly with the same figures, and the
// day table and the provider chips are drawn again only when they change.
import { describe, expect, it } from "vitest";
import { act } from "preact/test-utils";
import { domRoot } from "../../../tests/unit-support/dom-root";
import { elapse, mainWindowTestSetup, openMainWindowOn } from "../../../tests/unit-support/main-window-on-view";

const root = domRoot();
const counts = mainWindowTestSetup(() => import("./index"));

describe.each(["showcase", "sandbox"] as const)("the Billing view at rest (%s)", (mode) => {
  it("draws its table and chips again only with figures that changed", async () => {
    await openMainWindowOn(root(), "billing", mode, ".billing-table tbody tr");
    await elapse(6000);
    counts().reset();
    // Several 3 s redraws, demo steps and provider-state steps; a demo call
    // that lands adds to today's spend.
    const shown = () => root().querySelector(".billing-view")?.textContent;
    let before = shown();
    let changes = 0;
    for (let step = 0; step < 40; step++) {
      await elapse(500);
      const now = shown();
      if (now !== before) changes++;
      before = now;
    }
    expect(counts().of("BillingSummary")).toBeGreaterThan(changes);
    expect(counts().of("BillingTable")).toBeLessThanOrEqual(changes);
    expect(counts().of("ProviderChips")).toBeLessThanOrEqual(changes);
  });

  it("draws them again when the slice changes", async () => {
    await openMainWindowOn(root(), "billing", mode, ".billing-table tbody tr");
    await elapse(6000);
    const rows = root().querySelectorAll(".billing-table tbody tr").length;
    const title = root().querySelector(".billing-table-title")?.textContent;
    counts().reset();
    const last7 = [...root().querySelectorAll<HTMLButtonElement>(".billing-periods button")].find((b) => b.textContent === "LAST 7 DAYS");
    await act(async () => {
      last7?.click();
    });
    expect(counts().of("BillingTable")).toBeGreaterThan(0);
    expect(root().querySelectorAll(".billing-table tbody tr").length).toBeLessThan(rows);
    expect(root().querySelector(".billing-table-title")?.textContent).not.toBe(title);
  });
});
