// The main page's Web Push handlers and the runtime record they keep: what
// this browser offers, whether it is subscribed under the backend's current
// key, and what the worker's diagnostics say. Every outcome ends in a note;
// only a successful subscribe changes the saved preferences.
import { pushTestNote, sameServerKey, type PermissionState, type PushCapability, type PushTestAnswer } from "./web-push-status";
import type { PushRuntime, SubscriptionSummary, WebPushSubscription, WorkerDiagnostics } from "./web-push-client";

export interface PushClient {
  readPushRuntime(): PushRuntime;
  registerPushWorker(): Promise<unknown>;
  currentSubscription(): Promise<PushSubscription | null>;
  subscriptionSummary(subscription: PushSubscription | null): Promise<SubscriptionSummary>;
  subscribePush(vapidPublicKey: string): Promise<WebPushSubscription>;
  unsubscribePush(): Promise<WebPushSubscription | null>;
  saveSubscription(subscription: WebPushSubscription): Promise<void>;
  forgetSubscription(endpoint: string): Promise<void>;
  doctorGet(timeoutMs?: number): Promise<WorkerDiagnostics>;
  localDisplayTest(timeoutMs: number, payload?: Record<string, unknown>): Promise<WorkerDiagnostics>;
  sendTestPush(): Promise<unknown>;
}

export interface PushRuntimeRecord {
  capability: PushCapability;
  permission: PermissionState;
  subscription: SubscriptionSummary;
  vapidKeyMatches: boolean;
  doctor: WorkerDiagnostics | { error: string } | null;
}

export interface PushNote {
  tone: "success" | "warning" | "error" | "info";
  text: string;
}

export interface PushActionDeps {
  appMode: string;
  desktopShell: boolean;
  client: PushClient;
  masterEnabled(): boolean;
  vapidPublicKey(): string;
  enableWebPush(): Promise<unknown>;
  reloadStatus(): Promise<unknown>;
  onRuntime(record: PushRuntimeRecord): void;
  onNote(note: PushNote): void;
  onBusy(busy: boolean): void;
  onDisplayDoctor(diagnostics: WorkerDiagnostics): void;
}

const NOT_SUBSCRIBED: SubscriptionSummary = Object.freeze({ isSubscribed: false, endpointFingerprint: "", endpointHost: "" });

function text(error: unknown, fallback: string): string {
  return error instanceof Error && error.message ? error.message : fallback;
}

export function webPushActions(deps: PushActionDeps) {
  const { client } = deps;

  async function refresh(): Promise<PushRuntimeRecord> {
    const runtime = client.readPushRuntime();
    let subscription = NOT_SUBSCRIBED;
    let vapidKeyMatches = true;
    try {
      const current = await client.currentSubscription();
      const key = deps.vapidPublicKey();
      vapidKeyMatches = !current || !key || sameServerKey(current.options?.applicationServerKey, key);
      const summary = await client.subscriptionSummary(current);
      // Subscribed under an older backend key counts as not subscribed.
      subscription = vapidKeyMatches ? summary : { ...summary, isSubscribed: false };
    } catch {
      subscription = NOT_SUBSCRIBED;
      vapidKeyMatches = true;
    }
    let doctor: PushRuntimeRecord["doctor"] = null;
    if (runtime.capability.serviceWorker) {
      try {
        doctor = await client.doctorGet(900);
      } catch (error) {
        doctor = { error: text(error, "Service worker doctor unavailable").slice(0, 180) };
      }
    }
    const record = { capability: runtime.capability, permission: runtime.permission, subscription, vapidKeyMatches, doctor };
    deps.onRuntime(record);
    return record;
  }

  // The first time the Alerts view shows: register the worker, then read.
  async function firstShow(): Promise<void> {
    await client.registerPushWorker().catch(() => null);
    await refresh();
  }

  const busy = async (run: () => Promise<void>) => {
    deps.onBusy(true);
    try {
      await run();
    } finally {
      deps.onBusy(false);
    }
  };

  async function subscribe(): Promise<void> {
    if (deps.appMode !== "live") {
      deps.onNote({ tone: "info", text: "Web push is live-mode only." });
      return;
    }
    await busy(async () => {
      try {
        const subscription = await client.subscribePush(deps.vapidPublicKey());
        await client.saveSubscription(subscription);
        await deps.enableWebPush();
        deps.onNote({ tone: "success", text: "This browser is subscribed. A push being accepted is never display or read proof." });
      } catch (error) {
        deps.onNote({ tone: "error", text: text(error, "Could not subscribe to web push.") });
      }
      await refresh().catch(() => null);
      await deps.reloadStatus().catch(() => null);
    });
  }

  async function unsubscribe(): Promise<void> {
    await busy(async () => {
      try {
        const removed = await client.unsubscribePush();
        if (removed?.endpoint) await client.forgetSubscription(removed.endpoint);
        deps.onNote({ tone: "success", text: "This browser is unsubscribed from web push." });
      } catch {
        deps.onNote({ tone: "error", text: "Could not unsubscribe." });
      }
      await refresh().catch(() => null);
      await deps.reloadStatus().catch(() => null);
    });
  }

  async function testPush(): Promise<void> {
    if (deps.desktopShell) {
      deps.onNote({
        tone: "info",
        text: "This desktop app uses native resident alerts. Browser/PWA Web Push is a separate future/diagnostic path — test it in a browser.",
      });
      return;
    }
    if (deps.appMode !== "live") {
      deps.onNote({ tone: "warning", text: "Web push delivery is blocked outside live mode." });
      return;
    }
    if (!deps.masterEnabled()) {
      deps.onNote({ tone: "warning", text: "Alerts are off — test sends are paused with the master switch." });
      return;
    }
    await busy(async () => {
      try {
        const note = pushTestNote((await client.sendTestPush()) as PushTestAnswer | null);
        deps.onNote({ tone: note.tone, text: note.text });
      } catch (error) {
        deps.onNote({ tone: "error", text: text(error, "Test web push failed.") });
      }
      await deps.reloadStatus().catch(() => null);
    });
  }

  async function displayDoctor(): Promise<void> {
    if (deps.desktopShell) {
      deps.onNote({ tone: "info", text: "Service-worker display isn't available in the desktop shell — it uses native alerts. Run this in a browser/PWA." });
      return;
    }
    try {
      const diagnostics = await client.localDisplayTest(1800);
      deps.onDisplayDoctor(diagnostics);
      deps.onNote(
        diagnostics.lastShowOk === true
          ? { tone: "success", text: "Local-only service worker display attempted. Seeing it proves SW display can work, not provider delivery." }
          : {
              tone: "warning",
              text: `Service worker display failed: ${typeof diagnostics.lastShowError === "string" && diagnostics.lastShowError ? diagnostics.lastShowError : "unknown error"}`,
            },
      );
    } catch (error) {
      deps.onNote({ tone: "error", text: text(error, "Could not run the service worker display doctor.") });
    }
    await refresh().catch(() => null);
  }

  return { refresh, firstShow, subscribe, unsubscribe, testPush, displayDoctor };
}

export type WebPushActions = ReturnType<typeof webPushActions>;
