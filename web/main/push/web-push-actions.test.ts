import { describe, expect, it } from "vitest";
import { webPushActions, type PushActionDeps, type PushClient, type PushNote, type PushRuntimeRecord } from "./web-push-actions";
import { withWebPushEnabled } from "./useWebPush";
import { normalizeNotificationSettings } from "../alerts/notification-prefs";

const capability = { serviceWorker: true, pushManager: true, secureContext: true, isDesktopShell: false, supported: true };
const key = "AQID"; // bytes 1, 2, 3

function subscriptionUnder(bytes: number[] | null) {
  return {
    endpoint: "https://push.example/abc",
    options: { applicationServerKey: bytes ? new Uint8Array(bytes).buffer : null },
  } as unknown as PushSubscription;
}

function setup(over: Partial<PushActionDeps> = {}, client: Partial<PushClient> = {}) {
  const notes: PushNote[] = [];
  const runtimes: PushRuntimeRecord[] = [];
  const calls: string[] = [];
  const fullClient: PushClient = {
    readPushRuntime: () => ({ capability, permission: "granted" }),
    registerPushWorker: async () => (calls.push("register"), null),
    currentSubscription: async () => subscriptionUnder([1, 2, 3]),
    subscriptionSummary: async (s) => ({ isSubscribed: Boolean(s), endpointFingerprint: s ? "abcdef012345" : "", endpointHost: s ? "push.example" : "" }),
    subscribePush: async () => (calls.push("subscribe"), { endpoint: "https://push.example/abc", keys: { p256dh: "p", auth: "a" } }),
    unsubscribePush: async () => (calls.push("unsubscribe"), { endpoint: "https://push.example/abc", keys: { p256dh: "p", auth: "a" } }),
    saveSubscription: async () => void calls.push("save"),
    forgetSubscription: async (endpoint) => void calls.push(`forget ${endpoint}`),
    doctorGet: async () => ({ version: "vexa-web-push-sw-v3" }),
    localDisplayTest: async () => ({ lastShowOk: true }),
    sendTestPush: async () => (
      calls.push("test"), { deliveries: { web_push: { ok: true, detail: "Accepted.", diagnostics: { accepted_endpoint_fingerprints: ["abcdef012345"] } } } }
    ),
    ...client,
  };
  const actions = webPushActions({
    appMode: "live",
    desktopShell: false,
    client: fullClient,
    masterEnabled: () => true,
    vapidPublicKey: () => key,
    enableWebPush: async () => void calls.push("enable"),
    reloadStatus: async () => void calls.push("status"),
    onRuntime: (r) => runtimes.push(r),
    onNote: (n) => notes.push(n),
    onBusy: () => {},
    onDisplayDoctor: () => {},
    ...over,
  });
  return { actions, notes, runtimes, calls };
}

describe("web push page actions", () => {
  it("counts a browser subscribed under an older backend key as not subscribed", async () => {
    const { actions } = setup({}, { currentSubscription: async () => subscriptionUnder([9, 9, 9]) });
    const record = await actions.refresh();
    expect(record).toMatchObject({ vapidKeyMatches: false, subscription: { isSubscribed: false }, doctor: { version: "vexa-web-push-sw-v3" } });
  });

  it("keeps a failed worker doctor as a short error", async () => {
    const { actions } = setup(
      {},
      {
        doctorGet: async () => {
          throw new Error("Timed out waiting for service worker diagnostics.");
        },
      },
    );
    expect((await actions.refresh()).doctor).toEqual({ error: "Timed out waiting for service worker diagnostics." });
  });

  it("registers the worker on first show even when registration fails", async () => {
    const { actions, runtimes } = setup(
      {},
      {
        registerPushWorker: async () => {
          throw new Error("no");
        },
      },
    );
    await actions.firstShow();
    expect(runtimes).toHaveLength(1);
  });

  it("subscribes, saves the subscription, turns Web Push on, then refreshes and reloads", async () => {
    const { actions, notes, calls } = setup();
    await actions.subscribe();
    expect(calls).toEqual(["subscribe", "save", "enable", "status"]);
    expect(notes).toEqual([{ tone: "success", text: "This browser is subscribed. A push being accepted is never display or read proof." }]);
  });

  it("leaves the preferences alone when saving the subscription fails", async () => {
    const { actions, notes, calls } = setup(
      {},
      {
        saveSubscription: async () => {
          throw new Error("Subscription save failed (500).");
        },
      },
    );
    await actions.subscribe();
    expect(calls).not.toContain("enable");
    expect(notes[0]).toEqual({ tone: "error", text: "Subscription save failed (500)." });
  });

  it("tells the backend about an unsubscribed endpoint", async () => {
    const { actions, notes, calls } = setup();
    await actions.unsubscribe();
    expect(calls).toEqual(["unsubscribe", "forget https://push.example/abc", "status"]);
    expect(notes[0].text).toBe("This browser is unsubscribed from web push.");
  });

  it.each([
    [{ appMode: "showcase" }, "subscribe", "Web push is live-mode only."],
    [
      { desktopShell: true },
      "testPush",
      "This desktop app uses native resident alerts. Browser/PWA Web Push is a separate future/diagnostic path — test it in a browser.",
    ],
    [{ appMode: "sandbox" }, "testPush", "Web push delivery is blocked outside live mode."],
    [{ masterEnabled: () => false }, "testPush", "Alerts are off — test sends are paused with the master switch."],
    [
      { desktopShell: true },
      "displayDoctor",
      "Service-worker display isn't available in the desktop shell — it uses native alerts. Run this in a browser/PWA.",
    ],
  ] as const)("refuses before any request: %o %s", async (over, action, text) => {
    const { actions, notes, calls } = setup(over as Partial<PushActionDeps>);
    await actions[action]();
    expect(notes[0].text).toBe(text);
    expect(calls).toEqual([]);
  });

  it("shows the test answer with the targeted fingerprints", async () => {
    const { actions, notes } = setup();
    await actions.testPush();
    expect(notes[0]).toEqual({ tone: "success", text: "Accepted. Target fingerprint(s): abcdef012345." });
  });

  it.each([
    [{ lastShowOk: true }, "Local-only service worker display attempted. Seeing it proves SW display can work, not provider delivery."],
    [{ lastShowOk: false, lastShowError: "denied" }, "Service worker display failed: denied"],
    [{ lastShowOk: false }, "Service worker display failed: unknown error"],
  ])("reports the display doctor's outcome %o", async (diagnostics, text) => {
    const { actions, notes } = setup({}, { localDisplayTest: async () => diagnostics });
    await actions.displayDoctor();
    expect(notes[0].text).toBe(text);
  });
});

describe("turning Web Push on", () => {
  it("sets the channel entry and the flat key together", () => {
    const next = withWebPushEnabled(normalizeNotificationSettings({ web_push_enabled: false }));
    expect(next.channels.web_push.enabled).toBe(true);
    expect(next.web_push_enabled).toBe(true);
    expect(next.channels.web_push.recipient).toBe("");
  });
});
