// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import type { SecurityClient, SecurityRequestResult } from "../../security/pin-client";
import { installFrameFakes, type FrameFakes } from "../../../tests/unit-support/frame-fakes";
import { DefconPanel } from "./DefconPanel";
import { domRoot } from "../../../tests/unit-support/dom-root";

beforeEach(() => {
  // The track is 400 px wide at the page's left edge.
  vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockReturnValue({
    left: 0,
    top: 0,
    width: 400,
    height: 44,
    right: 400,
    bottom: 44,
    x: 0,
    y: 0,
    toJSON: () => ({}),
  });
});

afterEach(() => {
  vi.restoreAllMocks();
});

const root = domRoot();

const OK: SecurityRequestResult = { ok: true, status: "ok", message: "" };

function fakeClient(answers: { verify: SecurityRequestResult | null; post: SecurityRequestResult | "throw" }) {
  const posted: unknown[] = [];
  const client = {
    verifyPinForAction: vi.fn(async () => answers.verify),
    setKillSwitch: vi.fn(async () => OK),
    saveSettings: vi.fn(async (body: unknown) => {
      posted.push(body);
      if (answers.post === "throw") throw new Error("boom");
      return answers.post;
    }),
  } as unknown as SecurityClient;
  return { client, posted };
}

// The panel at a level, with nothing measured to cut and no PIN to ask.
async function showPanel(level: number, burnVelocity: number) {
  const { client } = fakeClient({ verify: null, post: OK });
  await act(async () =>
    render(
      <DefconPanel
        level={level}
        burnVelocity={burnVelocity}
        burnData={{}}
        killSwitchActive={false}
        client={client}
        onCutoff={() => undefined}
        onKillSwitchChanged={() => undefined}
      />,
      root(),
    ),
  );
}

const button = (text: string) => [...document.querySelectorAll<HTMLButtonElement>("button")].find((b) => b.textContent?.trim() === text);

async function openProviderPin(level: number, client: SecurityClient, onCutoff: (t: string) => void, pinSet?: boolean) {
  await act(async () =>
    render(
      <DefconPanel
        level={level}
        burnVelocity={1200}
        burnData={{ velocities: { openai: 1200 } }}
        killSwitchActive={false}
        pinSet={pinSet}
        client={client}
        onCutoff={onCutoff}
        onKillSwitchChanged={() => undefined}
      />,
      root(),
    ),
  );
  const knob = root().querySelector('[data-testid="cutoff-knob"]');
  if (!knob) return false;
  await act(async () => {
    knob.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true, clientX: 20 }));
  });
  await act(async () => {
    window.dispatchEvent(new PointerEvent("pointermove", { clientX: 395 }));
  });
  await act(async () => root().querySelector<HTMLButtonElement>('button[data-provider="openai"]')?.click());
  return true;
}

async function confirmPin(pin: string) {
  const input = root().querySelector<HTMLInputElement>('[data-testid="pin-dialog"] input');
  if (!input) throw new Error("no PIN field");
  await act(async () => {
    input.value = pin;
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
  await act(async () => button("CONFIRM")?.click());
  // The confirm runs two requests in turn; let both answers land.
  await act(async () => new Promise((done) => setTimeout(done, 0)));
}

describe("the DEFCON panel's provider cutoff", () => {
  it.each([
    ["stored by the service", { verify: null, post: OK }, true, ""],
    ["when the request throws", { verify: null, post: "throw" as const }, false, "The PIN could not be checked."],
    [
      "refused by the service",
      { verify: null, post: { ok: false, status: "error", message: "kill switches must be true or false." } as SecurityRequestResult },
      false,
      "kill switches must be true or false.",
    ],
    [
      "with the service unreachable",
      { verify: null, post: { ok: false, status: "offline", message: "Vexa's local service is not reachable." } as SecurityRequestResult },
      false,
      "Vexa's local service is not reachable.",
    ],
    [
      "with a wrong PIN",
      { verify: { ok: false, status: "incorrect", message: "Incorrect Master PIN." } as SecurityRequestResult, post: OK },
      false,
      "Incorrect Master PIN.",
    ],
  ])("%s", async (_name, answers, done, message) => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const onCutoff = vi.fn();
    const { client, posted } = fakeClient(answers);
    expect(await openProviderPin(2, client, onCutoff)).toBe(true);
    expect(root().querySelector('[data-testid="pin-dialog"] h3')?.textContent).toBe("AUTHORIZE CUTOFF");
    await confirmPin("2468");
    const dialog = root().querySelector('[data-testid="pin-dialog"]');
    if (done) {
      expect(dialog).toBeNull();
      expect(onCutoff).toHaveBeenCalledWith("openai");
      expect(posted).toEqual([{ provider_killswitches: { openai: true } }]);
    } else {
      expect(dialog?.querySelector(".pin-error")?.textContent).toBe(message);
      expect(onCutoff).not.toHaveBeenCalled();
    }
  });

  it.each([
    ["no Master PIN is set", false, true],
    ["a Master PIN is set", true, false],
    ["the PIN state is unknown", undefined, false],
  ])("says the cutoff is not PIN-protected only when %s", async (_name, pinSet, noted) => {
    const { client } = fakeClient({ verify: null, post: OK });
    await openProviderPin(2, client, vi.fn(), pinSet);
    const note = root().querySelector('[data-testid="pin-dialog"] [data-testid="pin-note"]');
    expect(note?.textContent ?? null).toBe(
      noted ? "No Master PIN has been created yet, so this action is not PIN-protected. Create one in Control Center (in Live)." : null,
    );
  });

  it("checks the PIN's form before sending anything", async () => {
    const { client, posted } = fakeClient({ verify: null, post: OK });
    await openProviderPin(1, client, vi.fn());
    await confirmPin("123");
    expect(root().querySelector(".pin-error")?.textContent).toBe("PIN must be 4 digits.");
    expect(client.verifyPinForAction).not.toHaveBeenCalled();
    expect(posted).toEqual([]);
  });

  it("shows no slider at level 3", async () => {
    const { client } = fakeClient({ verify: null, post: OK });
    expect(await openProviderPin(3, client, vi.fn())).toBe(false);
    expect(root().querySelector('[data-testid="protocols-dialog"]')).toBeNull();
  });
});

describe("the DEFCON 1 alarm flash where the views paint on the CPU", () => {
  let frames: FrameFakes;
  beforeEach(() => {
    vi.useFakeTimers();
    (window as unknown as Record<string, unknown>).__NATIVE_COMPOSITING__ = "off";
    frames = installFrameFakes();
  });
  afterEach(() => {
    frames.remove();
    delete (window as unknown as Record<string, unknown>).__NATIVE_COMPOSITING__;
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });

  it("steps the glow and the ring only inside animation frames, where the paced motion draws", async () => {
    await showPanel(1, 90000);
    const panel = root().querySelector<HTMLElement>('[data-testid="defcon-panel"]');
    const ring = root().querySelector(".defcon-ring");
    const look = () => [panel?.style.boxShadow, ring?.className];
    const steady = look();
    const seen: unknown[][] = [];
    for (let step = 0; step < 4; step++) {
      // A flash step is due; until the display's frame runs nothing changes.
      await act(async () => {
        vi.advanceTimersByTime(520);
      });
      expect(look()).toEqual(seen.at(-1) ?? steady);
      await act(async () => frames.run());
      seen.push(look());
    }
    expect(seen.map((l) => l[1])).toEqual(["defcon-ring flashing dim", "defcon-ring flashing", "defcon-ring flashing dim", "defcon-ring flashing"]);
    expect(seen[0][0]).not.toBe(steady[0]);
    expect(seen[1][0]).toBe(steady[0]);
  });
});

// Where the views paint on the CPU the engine blurs a box-shadow again on
// every repaint of the window; the panel clips what overflows it, so the
// drawn glow sits beside it.
describe("the DEFCON panel's glow", () => {
  it.each([
    { path: "cpu", level: 3, drawn: true },
    { path: "cpu", level: 1, drawn: false },
    { path: "composited", level: 3, drawn: false },
  ])("on the $path path at DEFCON $level is drawn into a canvas beside the panel: $drawn", async ({ path, level, drawn }) => {
    const before = window.devicePixelRatio;
    Object.assign(window, { __NATIVE_COMPOSITING__: path === "cpu" ? "off" : undefined, devicePixelRatio: 1 });
    try {
      await showPanel(level, 1200);
      const panel = root().querySelector<HTMLElement>("[data-testid=defcon-panel]");
      expect(panel?.parentElement?.querySelector(":scope > canvas.panel-glow") !== null).toBe(drawn);
      expect(panel?.querySelector("canvas.panel-glow")).toBeNull();
      expect(panel?.style.boxShadow === "none").toBe(drawn);
    } finally {
      await act(async () => render(null, root()));
      delete (window as unknown as Record<string, unknown>).__NATIVE_COMPOSITING__;
      Object.assign(window, { devicePixelRatio: before });
    }
  });
});
