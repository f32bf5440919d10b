// The Web Push row: this browser's subscription, its routes and test push,
// and the runtime facts that say whether push can work here at all.
import { type ProofRow, listOf as list, type AlertDeliveryState, type WebPushState } from "../../shared";
import { objectOrNull as record } from "../../../runtime/json";
import { backendPushLine, doctorLine, endpointCheckLine, runtimeLine } from "./alerts-overview";
import { Badge, RouteButtons } from "./parts";

const NOTE_TONES: Record<string, string> = { success: "#6EE7B7", warning: "#FCD34D", error: "#FCA5A5", info: "#94A3B8" };

export interface PushRowProps {
  appMode: string;
  masterEnabled: boolean;
  desktopShell: boolean;
  webPushEnabled: boolean;
  proof: ProofRow;
  push: WebPushState;
  delivery: AlertDeliveryState;
}

export function PushRow({ appMode, masterEnabled, desktopShell, webPushEnabled, proof, push, delivery }: PushRowProps) {
  const live = appMode === "live";
  const status = push.status;
  const runtime = push.runtime;
  const channel = delivery.webPushChannel;
  const subscribed = status.subscribed;
  const canTest = live && masterEnabled && subscribed && webPushEnabled;
  const doctor = push.displayDoctor ?? (runtime?.doctor && !("error" in runtime.doctor) ? runtime.doctor : null);
  const doctorError = runtime?.doctor && "error" in runtime.doctor ? String(runtime.doctor.error) : "";
  const steps = list(channel?.setup_steps).filter((s): s is string => typeof s === "string" && s !== "");
  const note = push.note;
  return (
    <div class="alerts-row open" data-channel="web_push" data-testid="channel-web_push">
      <div class="alerts-row-head">
        <strong>Push</strong>
        <Badge label={status.label || "NOT SET UP"} tone={status.toneColour} testId="badge-web_push" />
        <span class="alerts-muted">Phone &amp; browser push</span>
      </div>
      <p class="alerts-muted">{status.copy || delivery.webPushDetail}</p>
      <div class="alerts-proof">
        <span>{`Enabled: ${webPushEnabled ? "ON" : "OFF"} · Ready: ${proof.ready}${masterEnabled ? "" : " · Paused by master"}`}</span>
        <span>{`Configured (sender + destination): ${proof.configured}`}</span>
        <span>{`Most recent test accepted: ${proof.testAccepted}`}</span>
        <span>{`Real Live trigger: ${proof.liveTrigger}`}</span>
        {proof.nextAction ? <span>{`Next: ${proof.nextAction}`}</span> : null}
      </div>
      {status.capability.supported ? (
        <div class="alerts-actions">
          {subscribed ? (
            <button type="button" disabled={push.busy} onClick={() => void push.actions.unsubscribe()}>
              {push.busy ? "WORKING…" : "UNSUBSCRIBE"}
            </button>
          ) : (
            <button type="button" disabled={push.busy || !live || !status.canSubscribe} onClick={() => void push.actions.subscribe()}>
              {push.busy ? "WORKING…" : "SUBSCRIBE THIS BROWSER"}
            </button>
          )}
          {subscribed ? (
            <span class="alerts-route-buttons">
              <RouteButtons routes={delivery.webPushRoutes} live={live} onToggle={(c) => delivery.toggleRoute("web_push", c)} />
            </span>
          ) : null}
          <button
            type="button"
            disabled={!canTest || push.busy}
            title={canTest ? "Send a live test push to subscribed browsers." : "Test push needs live mode, master alerts on, and a saved subscription."}
            onClick={() => void push.actions.testPush()}
          >
            {push.busy ? "SENDING…" : "SEND TEST PUSH"}
          </button>
        </div>
      ) : null}
      {note ? (
        <p class="alerts-note" style={{ color: NOTE_TONES[note.tone] ?? "#94A3B8" }}>
          {note.text}
        </p>
      ) : null}
      <details class="alerts-details" open={delivery.expandAll}>
        <summary>Setup requirements &amp; runtime facts</summary>
        <ul class="alerts-diag">
          <li>
            <b>Backend Web Push:</b> {backendPushLine(channel)}
          </li>
          <li>
            <b>This runtime:</b>{" "}
            {runtimeLine({
              serviceWorker: status.capability.serviceWorker,
              pushManager: status.capability.pushManager,
              secureContext: status.capability.secureContext,
              permission: status.permission,
            })}
          </li>
          <li>
            <b>Push endpoint check:</b>{" "}
            {endpointCheckLine(
              runtime?.subscription.endpointFingerprint ?? "",
              runtime?.subscription.endpointHost ?? "",
              channel,
              runtime?.vapidKeyMatches ?? true,
            )}
          </li>
          <li>
            <b>Web Push Doctor:</b> {doctorError || doctorLine(doctor ? (record(doctor) ?? null) : null)}
          </li>
        </ul>
        <div class="alerts-actions">
          <button
            type="button"
            disabled={!status.capability.serviceWorker || push.busy}
            title="Local-only: asks the active Vexa service worker to render a notification without contacting the push provider."
            onClick={() => void push.actions.displayDoctor()}
          >
            {push.busy ? "TESTING…" : "TEST SERVICE WORKER DISPLAY"}
          </button>
        </div>
        <p class="alerts-muted">
          local-only doctor: proves this service worker can call notification display on this computer, not provider delivery or read proof.
        </p>
        {steps.length > 0 ? (
          <ul class="alerts-steps">
            {steps.map((s, i) => (
              <li key={i}>{`${i + 1}. ${s}`}</li>
            ))}
          </ul>
        ) : null}
        <p class="alerts-muted">
          {desktopShell
            ? "This desktop app uses native resident alerts (above). Web Push is the browser/PWA path where the Push API is available."
            : "On iPhone, Vexa must be added to the Home Screen before web push can be enabled."}{" "}
          The push service accepting a message is never proof it was displayed or read — only seeing the notification is.
        </p>
      </details>
    </div>
  );
}
