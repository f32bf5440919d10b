// One outbound channel's row: the collapsed header with its badge, masked
// destination, routes and switch; the proof summary; and, expanded, its
// routes, test send, destination editor, Telegram chat-id finder, sender
// secrets, receipt confirmation, webhook sample and diagnostics.
import {
  WEBHOOK_SIGNED_NOTE,
  WEBHOOK_UNSIGNED_NOTE,
  type ChannelDescriptor,
  channelRoutes,
  isQuietRow,
  maskDestination,
  routesLabel,
  statusBadge,
  type ProofRow,
  candidateLabel,
  textOf as text,
  type ChannelState,
  type AlertDeliveryState,
} from "../../shared";
import { activeCooldownsText, attemptLine, secretView, secretsAccess } from "./alerts-overview";
import { Badge, Note, RouteButtons, Switch } from "./parts";

export interface ChannelRowProps {
  d: ChannelDescriptor;
  state: ChannelState;
  proof: ProofRow;
  appMode: string;
  masterEnabled: boolean;
  severities: unknown;
  delivery: AlertDeliveryState;
}

export function ChannelRow({ d, state, proof, appMode, masterEnabled, severities, delivery }: ChannelRowProps) {
  const live = appMode === "live";
  const open = delivery.expandAll || delivery.expanded[d.key] === true;
  const quiet = isQuietRow(state);
  const badge = statusBadge(state, proof.ready, masterEnabled, quiet);
  const routes = channelRoutes(severities);
  const route = routesLabel(routes);
  const enabled = state.effectiveEnabled;
  const masked = maskDestination(state.savedDestination);
  const test = delivery.testStates[d.key];
  const unsaved = delivery.hasUnsaved(d.key);
  const canTest = live && masterEnabled && enabled && state.savedDestination !== "" && state.backendConfigured === true && !unsaved;
  return (
    <div class={`alerts-row${open ? " open" : ""}`} data-channel={d.key} data-testid={`channel-${d.key}`}>
      <div class="alerts-row-head">
        <button
          type="button"
          class="alerts-row-toggle"
          title={`${open ? "Collapse " : "Expand "}${d.name} setup and diagnostics`}
          aria-expanded={open}
          onClick={() => delivery.toggleExpanded(d.key)}
        >
          <strong>{d.name}</strong>
          <Badge label={badge.label} tone={badge.tone} testId={`badge-${d.key}`} />
          {masked ? <span class="alerts-masked">{masked}</span> : null}
          {enabled ? (
            <span class="alerts-routes" style={{ color: route.empty ? "#FCD34D" : "#C7D2FE" }}>
              {route.text}
            </span>
          ) : null}
        </button>
        <Switch on={enabled} label={`${d.name} enabled`} testId={`switch-${d.key}`} onToggle={() => delivery.toggleEnabled(d.key)} />
      </div>
      <div class="alerts-proof" data-testid={`proof-${d.key}`}>
        <span>{`Enabled: ${enabled ? "ON" : "OFF"} · Ready: ${proof.ready}${masterEnabled ? "" : " · Paused by master"}`}</span>
        {enabled || proof.hasReceipt || open ? (
          <>
            <span>{`Configured (sender + destination): ${proof.configured}`}</span>
            <span>{`Most recent test accepted: ${proof.testAccepted}`}</span>
            <span>{`User confirmed receipt (history): ${proof.receipt}`}</span>
            <span>{`Real Live trigger: ${proof.liveTrigger}`}</span>
          </>
        ) : null}
        {proof.nextAction ? <span>{`Next: ${proof.nextAction}`}</span> : null}
        {quiet && !open && d.quietNote ? <em>{d.quietNote}</em> : null}
      </div>
      {open ? (
        <div class="alerts-row-body">
          <p class="alerts-row-status" style={{ color: state.statusTone }}>
            <b>{`${d.headerPrefix} · ${state.statusLabel}`}</b> {state.blockedReason || "Channel is ready when live mode and backend prerequisites align."}
          </p>
          <div class="alerts-route-buttons">
            <span>Routes:</span>
            <RouteButtons routes={routes} live={live} onToggle={(c) => delivery.toggleRoute(d.key, c)} />
            {routes.length === 0 ? <em class="alerts-warn">No categories selected — this channel receives nothing.</em> : null}
          </div>
          <div class="alerts-actions">
            <button
              type="button"
              data-testid={`test-${d.key}`}
              disabled={!canTest || test?.busy === true}
              title={
                masterEnabled
                  ? "Provider accepted means the request was taken — it does not prove the message was delivered or read."
                  : "Alerts are off — test sends are paused with the master switch."
              }
              onClick={() => void delivery.sendTest(d.key)}
            >
              {test?.busy ? "SENDING..." : d.testLabel}
            </button>
          </div>
          <Note note={test?.note} testId={`test-note-${d.key}`} />
          <p class="alerts-muted">{d.setupNote}</p>
          <DestinationEditor d={d} enabled={enabled} delivery={delivery} />
          {d.key === "telegram" ? <TelegramFinder live={live} configured={state.backendConfigured === true} delivery={delivery} /> : null}
          {d.secrets.length > 0 ? <SenderSecrets d={d} appMode={appMode} delivery={delivery} /> : null}
          {d.receipt ? <ReceiptConfirmation d={d} delivery={delivery} /> : null}
          {d.key === "http_webhook" ? (
            <details class="alerts-details">
              <summary>Sample payload (vexa.alert v1)</summary>
              <pre>{JSON.stringify(delivery.webhookSample, null, 2)}</pre>
              <p class="alerts-muted">Follows the message content toggles below — amounts and scope appear only when enabled, and privacy mode strips them.</p>
            </details>
          ) : null}
          <Diagnostics d={d} state={state} delivery={delivery} unsaved={unsaved} />
        </div>
      ) : null}
    </div>
  );
}

function DestinationEditor({ d, enabled, delivery }: { d: ChannelDescriptor; enabled: boolean; delivery: AlertDeliveryState }) {
  const save = delivery.saveStates[d.key];
  const unsaved = delivery.hasUnsaved(d.key);
  return (
    <div class="alerts-editor">
      <input
        type={d.inputType}
        class={d.wide ? "wide" : ""}
        data-testid={`destination-${d.key}`}
        aria-label={`${d.name} destination`}
        value={delivery.drafts[d.key] ?? ""}
        placeholder={enabled ? d.placeholder : d.disabledPlaceholder}
        disabled={!enabled}
        autocomplete="off"
        onInput={(e) => delivery.setDraft(d.key, (e.currentTarget as HTMLInputElement).value)}
        onBlur={() => {
          if (unsaved && enabled) void delivery.commit(d.key);
        }}
        onKeyDown={(e) => {
          if (e.key !== "Enter") return;
          e.preventDefault();
          // Leaving the field commits it.
          (e.currentTarget as HTMLInputElement).blur();
        }}
      />
      <button type="button" data-testid={`save-${d.key}`} disabled={!enabled || !unsaved || save?.saving === true} onClick={() => void delivery.commit(d.key)}>
        {save?.saving ? "SAVING..." : "SAVE"}
      </button>
      <Note note={save?.note} testId={`save-note-${d.key}`} />
    </div>
  );
}

function TelegramFinder({ live, configured, delivery }: { live: boolean; configured: boolean; delivery: AlertDeliveryState }) {
  const detect = delivery.telegramDetect;
  return (
    <div class="alerts-finder">
      <b>Find your chat id:</b>{" "}
      <span>
        1. Open your bot in Telegram · 2. Send it any message · 3. Detect below — or enter the id manually above. Detection reads recent bot messages only; it
        proves setup, never delivery.
      </span>
      <div class="alerts-actions">
        <button
          type="button"
          data-testid="detect-telegram"
          disabled={!live || !configured || detect.busy}
          title={
            !live
              ? "Chat id detection is live-mode only."
              : configured
                ? "Ask the backend to read recent messages sent to your bot and suggest chat ids. The bot token never reaches this UI."
                : "Set VEXA_TELEGRAM_BOT_TOKEN on the backend first."
          }
          onClick={() => void delivery.detectTelegramChatId()}
        >
          {detect.busy ? "DETECTING..." : "DETECT CHAT ID"}
        </button>
        {detect.candidates.map((c) => (
          <button
            key={c.chat_id}
            type="button"
            class="alerts-candidate"
            title={`Fill chat id ${c.chat_id} into the field above. Save it, then send a test.`}
            onClick={() => delivery.applyTelegramCandidate(c.chat_id)}
          >
            {candidateLabel(c)}
          </button>
        ))}
      </div>
      <Note note={detect.note} testId="detect-note" />
    </div>
  );
}

function SenderSecrets({ d, appMode, delivery }: { d: ChannelDescriptor; appMode: string; delivery: AlertDeliveryState }) {
  const access = secretsAccess(appMode, delivery.secrets);
  return (
    <div class="alerts-secrets" data-testid={`secrets-${d.key}`}>
      <b>Sender setup (one-time):</b>{" "}
      <span class="alerts-muted">A saved value is kept in Vexa's sealed secret store on this computer and overrides the backend environment.</span>
      {access.editable ? null : <p class="alerts-muted">{access.note}</p>}
      {d.secrets.map((s) => {
        const view = secretView(delivery.secrets, s.key, s.optional);
        const action = delivery.secretStates[s.key];
        const draft = delivery.secretDrafts[s.key] ?? "";
        const save = () => {
          if (draft.trim() !== "") void delivery.saveSecret(s.key);
        };
        return (
          <div key={s.key} class="alerts-secret" data-secret={s.key}>
            <span>{s.label}</span>
            <Badge label={view.badge} tone={view.tone} testId={`secret-badge-${s.key}`} />
            {s.secret && view.configured && view.fingerprint ? (
              <code title="One-way fingerprint of the saved value — for recognition only, it cannot be reversed.">{view.fingerprint}</code>
            ) : null}
            {!s.secret && view.value ? <code>{view.value}</code> : null}
            {access.editable ? (
              <>
                <input
                  type={s.secret ? "password" : "text"}
                  autocomplete="off"
                  aria-label={s.label}
                  data-testid={`secret-input-${s.key}`}
                  value={draft}
                  placeholder={view.configured ? "Paste a new value to replace" : s.placeholder}
                  onInput={(e) => delivery.setSecretDraft(s.key, (e.currentTarget as HTMLInputElement).value)}
                  onKeyDown={(e) => {
                    if (e.key === "Enter") save();
                  }}
                />
                <button type="button" data-testid={`secret-save-${s.key}`} disabled={action?.busy === true || draft.trim() === ""} onClick={save}>
                  {action?.busy ? "WORKING…" : view.saved ? "REPLACE" : "SAVE"}
                </button>
                {view.saved ? (
                  <button type="button" data-testid={`secret-clear-${s.key}`} disabled={action?.busy === true} onClick={() => void delivery.clearSecret(s.key)}>
                    CLEAR
                  </button>
                ) : null}
              </>
            ) : null}
            <Note note={action?.note} testId={`secret-note-${s.key}`} />
          </div>
        );
      })}
    </div>
  );
}

function ReceiptConfirmation({ d, delivery }: { d: ChannelDescriptor; delivery: AlertDeliveryState }) {
  const code = delivery.receiptDrafts[d.key] ?? "";
  const verify = delivery.verifyStates[d.key];
  const confirmed = delivery.receiptSummaries[d.key];
  const ready = code.length === 6 && verify?.busy !== true;
  return (
    <div class="alerts-receipt">
      <b>Confirm you saw it:</b>
      <span>{` 1) Send test. 2) Open the ${d.name} message on your device. 3) Find the 6-digit Vexa code. 4) Enter it here. Confirming proves you saw it — not provider delivery or read proof.`}</span>
      <div class="alerts-actions">
        <input
          class="alerts-code"
          inputMode="numeric"
          autocomplete="one-time-code"
          maxLength={6}
          placeholder="123456"
          aria-label={`${d.name} receipt code`}
          data-testid={`receipt-input-${d.key}`}
          value={code}
          onInput={(e) => {
            const input = e.currentTarget as HTMLInputElement;
            delivery.setReceiptDraft(d.key, input.value);
            input.value = input.value.replace(/\D/g, "").slice(0, 6);
          }}
          onKeyDown={(e) => {
            if (e.key === "Enter" && ready) void delivery.verifyReceipt(d.key);
          }}
        />
        <button type="button" data-testid={`receipt-confirm-${d.key}`} disabled={!ready} onClick={() => void delivery.verifyReceipt(d.key)}>
          {verify?.busy ? "VERIFYING..." : "CONFIRM RECEIPT"}
        </button>
      </div>
      <Note note={verify?.note} testId={`receipt-note-${d.key}`} />
      {confirmed ? <p class="alerts-ok">{`User-confirmed receipt (history) · ${confirmed}`}</p> : null}
    </div>
  );
}

function Diagnostics({ d, state, delivery, unsaved }: { d: ChannelDescriptor; state: ChannelState; delivery: AlertDeliveryState; unsaved: boolean }) {
  const recipient = text(state.lastAttempt?.recipient);
  const failure = state.lastFailure;
  const cooldown = state.lastCooldown;
  const infrastructure =
    d.key === "http_webhook" ? ` ${delivery.webhookSigningConfigured ? WEBHOOK_SIGNED_NOTE : WEBHOOK_UNSIGNED_NOTE}` : d.infrastructureNote;
  const ntfyServer = d.key === "ntfy" ? ` Server: ${delivery.ntfyServerUrl}.` : "";
  const test = delivery.testStates[d.key];
  return (
    <details class="alerts-details" open={delivery.expandAll} data-testid={`diagnostics-${d.key}`}>
      <summary>Advanced warning diagnostics</summary>
      <ul class="alerts-diag">
        <li>
          <b>Recipient:</b>
          {d.recipientNote}
        </li>
        <li>
          <b>Sender infrastructure:</b>
          {infrastructure}
          {ntfyServer}
        </li>
        <li>
          <b>Current live triggers:</b> global warning threshold reached, enforced budget / limit reached, plus manual test sends.
        </li>
        <li>
          <b>Cooldown:</b> {d.cooldownNote}
        </li>
        <li>
          <b>Last attempt:</b> {state.lastAttemptSummary}
          {recipient ? ` · ${recipient}` : ""}
        </li>
        <li>
          <b>Saved destination:</b> {state.savedDestination ? maskDestination(state.savedDestination) : "none"}
          {unsaved ? " · unsaved input pending" : ""}
        </li>
        <li>
          <b>Last successful send:</b> {state.lastSentSummary}
        </li>
        {cooldown ? (
          <li>
            <b>Last cooldown:</b> {state.lastCooldownSummary}
            {text(cooldown.detail) ? ` · ${text(cooldown.detail)}` : ""}
          </li>
        ) : null}
        <li>
          <b>Last result:</b> {text(state.lastAttempt?.detail) || "No send attempt has been recorded yet."}
        </li>
        {failure ? (
          <li>
            <b>Last failure:</b> {state.lastFailureSummary}
            {text(failure.detail) ? ` · ${text(failure.detail)}` : ""}
          </li>
        ) : null}
        {state.activeCooldowns.length > 0 ? (
          <li>
            <b>Active cooldowns:</b> {activeCooldownsText(state.activeCooldowns)}
          </li>
        ) : null}
        {state.recentAttempts.length > 0 ? (
          <li>
            <b>Recent attempts:</b>
            <ul>
              {state.recentAttempts.slice(0, 5).map((e, i) => (
                <li key={i}>{attemptLine(e)}</li>
              ))}
            </ul>
          </li>
        ) : null}
        {state.backendConfigured === false && state.missingLabels.length > 0 ? (
          <li class="alerts-warn">{`${d.missingNote}: ${state.missingLabels.join(", ")}.`}</li>
        ) : null}
        {test?.note ? <li>{test.note.message}</li> : null}
      </ul>
    </details>
  );
}
