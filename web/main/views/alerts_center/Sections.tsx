// The Alerts view's cards around the destination rows: the header with its
// status tiles, master alerting, the setup checklist, the message preview,
// the delivery truth lanes with the live proof and smoke tests, the recent
// activity and the advanced switches.
import {
  backgroundMonitoringPosture,
  type NotificationContentPrefs,
  type ChecklistItem,
  type ProofLane,
  type AlertDeliveryState,
  type PreviewEvent,
  type AlertProofState,
} from "../../shared";
import { useState } from "preact/hooks";
import { activityLine, type Tile } from "./alerts-overview";
import { Badge, Switch, TileView } from "./parts";

export interface Frame {
  appMode: string;
  live: boolean;
  desktopShell: boolean;
  masterEnabled: boolean;
  inApp: boolean;
  backgroundMonitoring: boolean;
  setBackgroundMonitoring(on: boolean): void;
  delivery: AlertDeliveryState;
  proof: AlertProofState;
}

const laneLabel = (lanes: readonly ProofLane[], key: ProofLane["key"]) => lanes.find((l) => l.key === key)?.label ?? "";

function masterTitle(f: Frame): string {
  if (!f.live) return "Demo modes cannot change the live master alerts switch.";
  return f.masterEnabled
    ? "Pause all alert delivery. Channel settings and destinations are kept."
    : "Resume alert delivery with the previous channel setup untouched.";
}

function backgroundTitle(f: Frame): string {
  if (!f.desktopShell) return "Background monitoring requires the Vexa desktop shell.";
  if (!f.live) return "Demo modes cannot change the live background monitoring setting.";
  return f.backgroundMonitoring
    ? "Stop keeping Vexa resident after the window closes"
    : "Keep Vexa resident in the tray so local alerts keep firing after the window closes";
}

function autostartTitle(f: Frame): string {
  if (!f.desktopShell) return "Autostart requires the Vexa desktop shell.";
  return f.delivery.autostart.enabled ? "Remove Vexa from the desktop autostart entries" : "Launch Vexa automatically at login";
}

export function BackgroundSwitch({ f }: { f: Frame }) {
  return (
    <Switch
      on={f.desktopShell && f.backgroundMonitoring}
      disabled={!f.desktopShell || !f.live}
      title={backgroundTitle(f)}
      label="Background monitoring"
      onToggle={() => f.setBackgroundMonitoring(!f.backgroundMonitoring)}
    />
  );
}

export function AutostartSwitch({ f }: { f: Frame }) {
  return (
    <Switch
      on={f.desktopShell && f.delivery.autostart.enabled}
      disabled={!f.desktopShell}
      title={autostartTitle(f)}
      label="Start at login"
      onToggle={() => void f.delivery.setAutostart(!f.delivery.autostart.enabled)}
    />
  );
}

export function HeaderCard({ f, tiles }: { f: Frame; tiles: Tile[] }) {
  const { delivery, proof } = f;
  const onOff = (on: boolean) => (on ? "ON" : "OFF");
  const onTone = (on: boolean) => (on ? "#6EE7B7" : "#94A3B8");
  return (
    <section class={`alerts-card alerts-header${f.masterEnabled ? " armed" : ""}`} data-testid="alerts-header">
      <span class="alerts-eyebrow">NOTIFICATIONS &amp; DELIVERY TRUTH</span>
      <h2>Alerts</h2>
      <p>
        Local desktop alerts are the proven path. Outbound channels stay blocked outside Live mode, and nothing on this page claims provider delivery or
        user-read proof.
      </p>
      <div class="alerts-chips">
        <span class="alerts-chip">{`LIVE PROOF · ${laneLabel(proof.lanes, "live_spend_warning")}`}</span>
        <span class="alerts-chip">{`CHANNELS · ${laneLabel(proof.lanes, "provider_delivery")}`}</span>
        {delivery.summary.truthLabel ? <span class="alerts-chip">{delivery.summary.truthLabel}</span> : null}
      </div>
      <div class="alerts-tiles">
        <TileView
          testId="tile-alerts"
          tile={{
            label: "ALERTS",
            value: onOff(f.masterEnabled),
            tone: onTone(f.masterEnabled),
            detail: f.masterEnabled ? "Outbound alerting armed" : "All alert delivery paused",
          }}
        >
          <Switch on={f.masterEnabled} disabled={!f.live} title={masterTitle(f)} label="Master alerts" onToggle={delivery.toggleMaster} />
        </TileView>
        <TileView
          tile={{
            label: "BACKGROUND MONITORING",
            value: f.desktopShell ? onOff(f.backgroundMonitoring) : "N/A",
            tone: onTone(f.desktopShell && f.backgroundMonitoring),
            detail: f.desktopShell ? "Resident desktop loop" : "Desktop shell required",
          }}
        >
          <BackgroundSwitch f={f} />
        </TileView>
        <TileView
          tile={{
            label: "START AT LOGIN",
            value: f.desktopShell ? onOff(delivery.autostart.enabled) : "N/A",
            tone: onTone(f.desktopShell && delivery.autostart.enabled),
            detail: f.desktopShell ? "XDG autostart entry" : "Desktop shell required",
          }}
        >
          <AutostartSwitch f={f} />
        </TileView>
        <TileView tile={{ label: "IN-APP WARNINGS", value: onOff(f.inApp), tone: onTone(f.inApp), detail: "Current in-app warning banners" }}>
          <Switch
            on={f.inApp}
            label="In-app warnings"
            title={f.inApp ? "Pause the in-app warning banners rendered inside Vexa" : "Resume the in-app warning banners rendered inside Vexa"}
            onToggle={delivery.toggleInApp}
          />
        </TileView>
        {tiles.map((t) => (
          <TileView key={t.label} tile={t} testId={`tile-${t.label.toLowerCase().replace(/[^a-z]+/g, "-")}`} />
        ))}
      </div>
    </section>
  );
}

export function AlertingCard({ f }: { f: Frame }) {
  return (
    <section class="alerts-card" data-testid="alerts-alerting">
      <h3>ALERTING</h3>
      <div class="alerts-line">
        <div>
          <b>Master Alerts</b>
          <p>
            {f.masterEnabled
              ? "Alert delivery is armed. Turning this off pauses every outbound send — channel settings and destinations are kept."
              : "All alert delivery is paused. Channel settings are kept. Budget enforcement and in-app truth stay active."}
          </p>
        </div>
        <button type="button" class={f.masterEnabled ? "on" : ""} disabled={!f.live} title={masterTitle(f)} onClick={f.delivery.toggleMaster}>
          {f.masterEnabled ? "ALERTS ARMED" : "ALERTS OFF"}
        </button>
      </div>
      <div class="alerts-line">
        <b>In-App Warning Alerts</b>
        <Switch on={f.inApp} label="In-app warning alerts" onToggle={f.delivery.toggleInApp} />
      </div>
      <p class="alerts-muted">
        Three categories: <b>WARNING</b> — spend is approaching your threshold; <b>LIMIT</b> — a spend/usage threshold was reached; <b>ENFORCEMENT</b> — a
        protective block fired. Each destination may receive one, two or all three. Thresholds live in Control Center.
      </p>
      <details class="alerts-details">
        <summary>How Limit and Enforcement relate</summary>
        <p class="alerts-muted">
          An enforced budget limit is both a limit and an enforcement: a channel routed for either receives one message per event and never a duplicate.
          Enforcement can also fire alone, from the manual kill switch. Flight-rule blocks of single requests do not dispatch alerts yet. Enforcement and the
          kill switch stay active whatever the alert settings say.
        </p>
      </details>
    </section>
  );
}

export function ChecklistCard({ items }: { items: readonly ChecklistItem[] }) {
  if (items.length === 0) return null;
  return (
    <section class="alerts-card" data-testid="alerts-checklist">
      <h3>SETUP CHECKLIST</h3>
      <div class="alerts-tiles">
        {items.map((i) => (
          <div key={i.key} class="alerts-tile" data-item={i.key}>
            <Badge label={i.label} tone={i.tone} />
            <b>{i.title}</b>
            {i.detail ? <small>{i.detail}</small> : null}
          </div>
        ))}
      </div>
    </section>
  );
}

const TABS: Array<[PreviewEvent, string]> = [
  ["warning", "WARNING"],
  ["limit", "LIMIT"],
  ["enforcement", "ENFORCEMENT"],
];

export function PreviewCard({ f, content }: { f: Frame; content: NotificationContentPrefs }) {
  const d = f.delivery;
  const message = d.previewEvent === "enforcement" ? d.previews.kill : d.previews[d.previewEvent];
  return (
    <section class="alerts-card" data-testid="alerts-preview">
      <h3>What you'll receive</h3>
      <div class="alerts-tabs" role="tablist">
        {TABS.map(([key, label]) => (
          <button
            key={key}
            type="button"
            role="tab"
            aria-selected={d.previewEvent === key}
            class={d.previewEvent === key ? "on" : ""}
            onClick={() => d.setPreviewEvent(key)}
          >
            {label}
          </button>
        ))}
      </div>
      <div class="alerts-columns">
        <div>
          <span class="alerts-tile-label">DESKTOP / SHORT CHANNELS</span>
          <b>{message.title}</b>
          <p>{message.shortBody}</p>
        </div>
        <div>
          <span class="alerts-tile-label">EMAIL / RICH CHANNELS</span>
          <b>{message.title}</b>
          {message.richLines.map((line, i) => (
            <p key={i}>{line}</p>
          ))}
        </div>
      </div>
      <div class="alerts-toggles">
        {(Object.keys(d.contentLabels) as Array<keyof NotificationContentPrefs>).map((key) => (
          <button
            key={key}
            type="button"
            class={content[key] ? "on" : ""}
            aria-pressed={content[key]}
            disabled={!f.live}
            title={f.live ? undefined : "Content preferences are live-mode only."}
            onClick={() => d.toggleContent(key)}
          >
            {d.contentLabels[key].toUpperCase()}
          </button>
        ))}
      </div>
      <p class="alerts-muted">These toggles replace free-form message templates: a message carries only what they allow.</p>
    </section>
  );
}

function LaneEntry({ lane }: { lane: ProofLane }) {
  const [open, setOpen] = useState(false);
  return (
    <details class="alerts-lane" data-lane={lane.key} open={open} onToggle={(e) => setOpen((e.currentTarget as HTMLDetailsElement).open)}>
      <summary>
        <span class="alerts-tile-label">{lane.lane}</span> <b>{lane.title}</b> <Badge label={lane.label} tone={lane.tone} />
      </summary>
      <p>{lane.detail}</p>
      <p class="alerts-muted">{lane.testHint}</p>
    </details>
  );
}

function armTitle(f: Frame): string {
  if (!f.desktopShell) return "Live warning proof requires the Vexa desktop shell.";
  if (!f.live) return "Live warning proof is blocked outside Live mode.";
  if (!f.masterEnabled) return "Alerts are off — arming requires a real send path.";
  if (!f.backgroundMonitoring) return "Enable Background Monitoring first so Vexa can stay resident after close.";
  return "Arms the next real Live warning only.";
}

function smokeText(phase: string, ok: boolean | undefined, detail: string, texts: [string, string, string]): string {
  if (phase === "pending") return texts[0];
  if (phase === "settled") return ok ? texts[1] : `${texts[2]}${detail}`;
  return "";
}

export function TruthCard({ f }: { f: Frame }) {
  const p = f.proof;
  const smokeAllowed = f.masterEnabled && f.desktopShell && f.backgroundMonitoring;
  const background = smokeText(p.backgroundSmoke.phase, p.backgroundSmoke.result?.ok, p.backgroundSmoke.result?.detail ?? "", [
    "Close the window now. Vexa will post a local test notification in 10 seconds if Background Monitoring is working. Local desktop test only — no email/SMS/webhook is sent and nothing is recorded as a Live warning.",
    "Local test notification posted while Vexa was resident. Local OS post only — not delivery or user-read proof, and not a Live warning.",
    "Background alert test could not post: ",
  ]);
  const loop = smokeText(p.warningLoop.phase, p.warningLoop.result?.ok, p.warningLoop.result?.detail ?? "", [
    "Close the window now. Vexa will run a non-Live warning-loop smoke in 10 seconds and notify you if the resident alert loop is working. No provider sends and nothing is recorded as a Live warning.",
    "Non-Live warning-loop smoke derived through Vexa's real warning path and posted while resident. Local OS post only — not Live warning proof, not delivery or user-read proof.",
    "Warning-loop smoke could not post: ",
  ]);
  return (
    <section class="alerts-card" data-testid="alerts-truth">
      <h3>Alert Delivery Truth</h3>
      {p.lanes.map((lane) => (
        <LaneEntry key={lane.key} lane={lane} />
      ))}
      <h4>LIVE PROOF &amp; TESTS</h4>
      <div class="alerts-line">
        <div>
          <b>Arm Live Warning Proof</b>
          <p class="alerts-muted">
            {p.armed
              ? "Waiting for a real Live warning threshold crossing while Vexa is hidden/resident. Synthetic smokes and provider readiness cannot prove Live."
              : "Arms the next real Live warning only. It does not create spend, change thresholds, or send external provider messages."}
          </p>
        </div>
        <button type="button" disabled={!p.armAllowed || p.armed} title={armTitle(f)} onClick={p.arm}>
          {p.armed ? "ARMED" : "ARM LIVE PROOF"}
        </button>
      </div>
      <div class="alerts-line">
        <div>
          <b>Test Background Alert</b>
          {background ? <p class="alerts-muted">{background}</p> : null}
        </div>
        <button type="button" disabled={!smokeAllowed || p.backgroundSmoke.phase === "pending"} onClick={() => p.startBackgroundSmoke()}>
          {p.backgroundSmoke.phase === "pending" ? "SCHEDULED" : "TEST IN BACKGROUND"}
        </button>
      </div>
      <div class="alerts-line">
        <div>
          <b>Test Warning Loop</b>
          {loop ? <p class="alerts-muted">{loop}</p> : null}
        </div>
        <button type="button" disabled={!smokeAllowed || p.warningLoop.phase === "pending"} onClick={() => p.startWarningLoop()}>
          {p.warningLoop.phase === "pending" ? "SCHEDULED" : "TEST WARNING LOOP"}
        </button>
      </div>
    </section>
  );
}

export function ActivityCard({ d }: { d: AlertDeliveryState }) {
  const all = d.recentActivity;
  const shown = d.showAllActivity ? all : all.slice(0, 5);
  return (
    <section class="alerts-card" data-testid="alerts-activity">
      <h3>Recent activity</h3>
      <p class="alerts-muted">Newest delivery and test events across all channels, straight from the backend event log.</p>
      {all.length === 0 ? (
        <p class="alerts-muted">No delivery events recorded yet for this mode.</p>
      ) : (
        <ul class="alerts-activity">
          {shown.map((e, i) => (
            <li key={i}>{activityLine(e)}</li>
          ))}
        </ul>
      )}
      {all.length > 5 ? (
        <button type="button" data-testid="activity-toggle" onClick={d.toggleShowAllActivity}>
          {d.showAllActivity ? "SHOW LESS" : `SHOW ALL (${all.length})`}
        </button>
      ) : null}
    </section>
  );
}

export function AdvancedCard({ f }: { f: Frame }) {
  const d = f.delivery;
  const posture = backgroundMonitoringPosture(f.desktopShell, f.backgroundMonitoring);
  const autostart = d.autostart;
  const autostartText = !f.desktopShell
    ? "Autostart is managed by the desktop shell and is unavailable in browser runs."
    : autostart.ok || autostart.status === "unknown"
      ? "Launches Vexa at login via an XDG autostart entry. The OS login item is the source of truth; monitoring still follows the Background Monitoring toggle."
      : `Autostart state unavailable: ${autostart.detail || autostart.status}`;
  return (
    <section class="alerts-card" data-testid="alerts-advanced">
      <h3>ADVANCED</h3>
      <button type="button" data-testid="expand-all" onClick={d.toggleExpandAll}>
        {d.expandAll ? "COLLAPSE ALL DIAGNOSTICS" : "EXPAND ALL DIAGNOSTICS"}
      </button>
      <div class="alerts-line">
        <div>
          <b>Background Monitoring</b>
          <p class="alerts-muted">{posture.detail}</p>
        </div>
        <BackgroundSwitch f={f} />
      </div>
      <div class="alerts-line">
        <div>
          <b>Start at Login</b>
          <p class="alerts-muted">{autostartText}</p>
        </div>
        <AutostartSwitch f={f} />
      </div>
      <p class="alerts-muted">
        <b>Live mode only:</b> outbound email, Telegram, Pushover, ntfy, Slack, Discord, webhook, SMS, and WhatsApp stay blocked outside live mode even if the
        backend channels are configured.
      </p>
      {d.statusError ? <p class="alerts-warn">{d.statusError}</p> : null}
    </section>
  );
}
