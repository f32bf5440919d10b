// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import type { AlertDeliveryState } from "../../alerts/useAlertDelivery";
import type { AlertProofState } from "../../app/useAlertProof";
import { AdvancedCard, HeaderCard, type Frame } from "./Sections";
import { domRoot } from "../../../tests/unit-support/dom-root";

const root = domRoot();

const autostartCalls: boolean[] = [];

function frame(over: Partial<Frame> & { autostartEnabled?: boolean; autostartStatus?: string } = {}): Frame {
  const delivery = {
    autostart: { ok: over.autostartStatus === undefined, status: over.autostartStatus ?? "read", enabled: over.autostartEnabled ?? false, detail: "" },
    setAutostart: async (on: boolean) => {
      autostartCalls.push(on);
    },
    summary: { truthLabel: "" },
    toggleMaster: () => {},
    toggleInApp: () => {},
    toggleExpandAll: () => {},
    expandAll: false,
    statusError: "",
  } as unknown as AlertDeliveryState;
  const proof = { lanes: [] } as unknown as AlertProofState;
  return {
    appMode: "live",
    live: true,
    desktopShell: true,
    masterEnabled: true,
    inApp: true,
    backgroundMonitoring: true,
    setBackgroundMonitoring: () => {},
    delivery,
    proof,
    ...over,
  };
}

const show = (f: Frame) =>
  act(() =>
    render(
      <>
        <HeaderCard f={f} tiles={[]} />
        <AdvancedCard f={f} />
      </>,
      root(),
    ),
  );

describe("start at login on this desktop", () => {
  it("names the XDG autostart entry and never a Mac", () => {
    show(frame({ autostartEnabled: true }));
    expect(root().textContent).toContain("XDG autostart entry");
    expect(root().textContent).toContain("Launches Vexa at login via an XDG autostart entry.");
    expect(root().querySelector('[aria-label="Start at login"]')?.getAttribute("title")).toBe("Remove Vexa from the desktop autostart entries");
    expect(root().textContent).not.toMatch(/mac|LaunchAgent/i);
  });

  it("switches autostart to the opposite state", () => {
    autostartCalls.length = 0;
    show(frame({ autostartEnabled: false }));
    const button = root().querySelector<HTMLButtonElement>('[aria-label="Start at login"]');
    expect(button?.getAttribute("title")).toBe("Launch Vexa automatically at login");
    act(() => button?.click());
    expect(autostartCalls).toEqual([true]);
  });

  it.each([
    [{ desktopShell: false }, "Autostart is managed by the desktop shell and is unavailable in browser runs.", "Autostart requires the Vexa desktop shell."],
    [{ autostartStatus: "autostart_unavailable" }, "Autostart state unavailable: autostart_unavailable", "Launch Vexa automatically at login"],
  ])("%j", (over, text, title) => {
    show(frame(over));
    expect(root().textContent).toContain(text);
    expect(root().querySelector('[aria-label="Start at login"]')?.getAttribute("title")).toBe(title);
  });
});

describe("the master and monitoring switches outside Live", () => {
  it("refuses with the demo texts", () => {
    show(frame({ appMode: "showcase", live: false }));
    const master = root().querySelector<HTMLButtonElement>('[aria-label="Master alerts"]');
    expect(master?.disabled).toBe(true);
    expect(master?.title).toBe("Demo modes cannot change the live master alerts switch.");
    expect(root().querySelector('[aria-label="Background monitoring"]')?.getAttribute("title")).toBe(
      "Demo modes cannot change the live background monitoring setting.",
    );
  });
});
