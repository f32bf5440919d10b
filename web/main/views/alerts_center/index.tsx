// The Alerts view: the control room for alert delivery. It keeps no state of
// its own: every value and handler comes from the main window's alert
// delivery actions, and every label states only what is proven.
import {
  type ViewSlices,
  isDesktopShell,
  CHANNEL_DESCRIPTORS,
  OUTBOUND_CHANNELS,
  type OutboundChannel,
  channelProofRow,
  channelRoutes,
  channelStatus,
  eventSummary,
} from "../../shared";
import { activeChannelsTile, coverageFact, lastActivityFact, liveScopeFact, nextActionTile, receiptHistoryTile, routeCoverageTile } from "./alerts-overview";
import { ChannelRow } from "./ChannelRow";
import { Badge, TileView } from "./parts";
import { PushRow } from "./PushRow";
import { ActivityCard, AdvancedCard, AlertingCard, ChecklistCard, HeaderCard, PreviewCard, TruthCard, type Frame } from "./Sections";
import { ALERTS_STYLES } from "./styles";

const GROUPS: Array<[string, "inbox" | "automation" | "carrier"]> = [
  ["INBOX & PHONE", "inbox"],
  ["INTEGRATIONS & WORKFLOWS", "automation"],
  ["CARRIER MESSAGING", "carrier"],
];

export default function AlertsPage({ data, writer, alerts }: Pick<ViewSlices, "data" | "writer" | "alerts">) {
  const { appMode } = data;
  const { settings } = writer;
  const delivery = alerts.alertDelivery;
  const proof = alerts.alertProof;
  const push = alerts.webPush;
  const prefs = settings.warning_notifications;
  const live = appMode === "live";
  const desktopShell = isDesktopShell();
  const masterEnabled = prefs.master_enabled === true;
  const f: Frame = {
    appMode,
    live,
    desktopShell,
    masterEnabled,
    inApp: prefs.in_app !== false,
    backgroundMonitoring: settings.background_monitoring,
    setBackgroundMonitoring: (on) => void writer.updateSetting("background_monitoring", on),
    delivery,
    proof,
  };
  const summary = delivery.summary;
  const statusUnavailable = Boolean(delivery.statusError) || summary.posture === "unknown";
  const proofOf = (key: OutboundChannel | "web_push") =>
    channelProofRow({
      key,
      state: key === "web_push" ? null : delivery.channels[key],
      status: channelStatus(delivery.status, key),
      confirmedSummary: key === "web_push" ? "" : delivery.receiptSummaries[key],
      appMode,
      statusUnavailable,
    });
  const routeRows = OUTBOUND_CHANNELS.map((c) => ({ enabled: delivery.channels[c].effectiveEnabled, routes: channelRoutes(prefs.channels[c]?.severities) }));
  routeRows.push({ enabled: prefs.channels.web_push?.enabled === true, routes: delivery.webPushRoutes });
  const tiles = [
    activeChannelsTile(delivery.channels, summary.counts.ready),
    receiptHistoryTile(delivery.receiptSummaries),
    routeCoverageTile(routeRows),
    nextActionTile(proof.checklist),
  ];
  const liveLane = proof.lanes.find((l) => l.key === "live_spend_warning");
  const activitySummary = delivery.lastActivity ? eventSummary(delivery.lastActivity) : "No delivery event recorded yet.";
  const last = lastActivityFact(delivery.lastActivity, activitySummary);
  const desktopBadge = !desktopShell ? "N/A" : masterEnabled ? "ACTIVE" : "PAUSED · ALERTS OFF";

  const row = (c: OutboundChannel) => (
    <ChannelRow
      key={c}
      d={CHANNEL_DESCRIPTORS[c]}
      state={delivery.channels[c]}
      proof={proofOf(c)}
      appMode={appMode}
      masterEnabled={masterEnabled}
      severities={prefs.channels[c]?.severities}
      delivery={delivery}
    />
  );

  return (
    <div class="alerts-center-view" data-testid="alerts-center-view">
      <style>{ALERTS_STYLES}</style>
      <HeaderCard f={f} tiles={tiles} />
      <AlertingCard f={f} />
      <ChecklistCard items={proof.checklist} />
      <section class="alerts-card" data-testid="alerts-destinations">
        <h3>Destinations</h3>
        <p class="alerts-hint">{`Real Live trigger proof (native/local): ${liveLane?.label || "UNKNOWN"} · Separate from provider receipts`}</p>
        <p class="alerts-muted">
          Each destination below reports what the backend can actually do with it right now. Ready means the sender and destination are configured; it never
          means a message was delivered or read. A test send proves only that the provider accepted the request, and the 6-digit code you enter proves only that
          you saw it.
        </p>
        <div class="alerts-line">
          <Badge label={summary.label} tone={summary.tone} testId="posture-label" />
          {summary.truthLabel ? <span class="alerts-chip">{summary.truthLabel}</span> : null}
          <span class="alerts-muted">{summary.detail}</span>
        </div>
        <div class="alerts-tiles">
          <TileView tile={liveScopeFact(appMode)} testId="fact-scope" />
          <TileView tile={coverageFact({ ...summary.counts })} testId="fact-coverage" />
          <TileView tile={last} testId="fact-last-activity">
            {last.eventDetail ? <small>{last.eventDetail}</small> : null}
          </TileView>
        </div>
        <h4>ON THIS DEVICE</h4>
        <div class="alerts-row">
          <div class="alerts-row-head">
            <strong>Desktop</strong>
            <Badge label={desktopBadge} tone={desktopBadge === "ACTIVE" ? "#6EE7B7" : "#94A3B8"} />
            <span class="alerts-muted">This computer</span>
          </div>
          <p class="alerts-muted">
            Native toasts mirror the in-app alerts rendered in Vexa, as a local post to the operating system only. A posted toast is not delivery or user-read
            proof.
          </p>
        </div>
        {GROUPS.map(([title, group]) => (
          <div key={group} class="alerts-group" data-group={group}>
            <h4>{title}</h4>
            {OUTBOUND_CHANNELS.filter((c) => CHANNEL_DESCRIPTORS[c].group === group).map(row)}
            {group === "inbox" ? (
              <PushRow
                appMode={appMode}
                masterEnabled={masterEnabled}
                desktopShell={desktopShell}
                webPushEnabled={prefs.channels.web_push?.enabled === true}
                proof={proofOf("web_push")}
                push={push}
                delivery={delivery}
              />
            ) : null}
          </div>
        ))}
      </section>
      <PreviewCard f={f} content={prefs.content} />
      <TruthCard f={f} />
      <ActivityCard d={delivery} />
      <AdvancedCard f={f} />
    </div>
  );
}
