// The Control Center's API Vault: per registry provider the key source, the
// mode's credential manager, the PIN-confirmed reveal and copy of the live
// key, key saves and deletes, and the collector diagnostics.
import { useState } from "preact/hooks";
import { API_BASE, PROVIDER_META, PROXY_CAPTURE, catalogProviders } from "../../../runtime/index";
import { collectorStatusLabel, deltaText } from "./collector-readout";
import { CredentialManager } from "./CredentialManager";
import { credentialHeaderLabel, credentialModeLines, DEFAULT_MODE_LINE, detectedAdcLine, providerClass, storeSummary } from "./credential-store";
import { googleCredentialSummary, providerAuthStatus } from "./provider-auth";
import { adminPath, proxyPath, proxyPill, stateLine, storedLine, vaultRowState, whyNoData } from "./vault-row-state";
import { keyDeleteOutcome } from "../../setup/key-helpers";
import { asObject } from "../../../runtime/json";
import type { VaultState } from "./useVault";

export interface ApiVaultTabProps {
  appMode: string;
  settingsMasked: Record<string, string>;
  projectMasked: Record<string, unknown>;
  onDeleteOverride(project: string, provider: string): Promise<boolean>;
  backgroundStatus: unknown;
  vault: VaultState;
}

export function providerName(id: string): string {
  return PROVIDER_META[id]?.name ?? id.toUpperCase();
}

function shortDate(iso: unknown): string {
  if (typeof iso !== "string") return "";
  const d = new Date(iso);
  if (Number.isNaN(d.getTime())) return "";
  return d.toLocaleString("en-US", { month: "short", day: "numeric", hour: "numeric", minute: "2-digit" }).replace(",", " ·");
}

function Pill({ label, color, title }: { label: string; color: string; title: string }) {
  return (
    <span class="vault-pill" title={title} style={{ color, border: `1px solid ${color}` }}>
      {label}
    </span>
  );
}

export function ApiVaultTab({ appMode, settingsMasked, projectMasked, onDeleteOverride, backgroundStatus, vault }: ApiVaultTabProps) {
  const [expanded, setExpanded] = useState(false);
  const [managing, setManaging] = useState<string | null>(null);
  const live = appMode === "live";
  const api = asObject(asObject(backgroundStatus).api);
  const proxy = asObject(asObject(backgroundStatus).proxy);

  return (
    <section class="glass-panel api-vault">
      <div class="api-vault-head">
        <span class="eyebrow">CREDENTIALS</span>
        <h3>🔑 API Key Vault</h3>
        <button
          type="button"
          title={expanded ? "Return API Vault to its compact overview state." : "Expand API Vault management controls and diagnostics."}
          onClick={() => setExpanded(!expanded)}
        >
          {expanded ? "COMPACT VIEW" : "MANAGE VAULT"}
        </button>
      </div>
      <p>
        {expanded
          ? "Manage Live-mode API credentials, replace stored keys, and open provider diagnostics. Deleting a key removes the credential only and keeps historical API telemetry."
          : "Manage API credentials, view provider status, and run connection diagnostics."}
      </p>
      {expanded ? (
        <div class="vault-verification">
          <strong>Live Verification — Minimum-spend dry run</strong> <span>READ-ONLY · CANNOT SEND</span>
          <ul>
            <li>No provider call is sent from this panel.</li>
            <li>Key presence is not Live proof.</li>
            <li>A model becomes A only after an exact model-scope stored proxy_request capture.</li>
            <li>Provider-level proof does not promote all models.</li>
            <li>A paid/provider call requires explicit confirmation later.</li>
          </ul>
          <p>Test defaults — prompt “Reply with exactly: ok” · max 3–5 tokens · temp 0 · tools/search/images/audio off · streaming off.</p>
        </div>
      ) : null}
      {catalogProviders().map((p) => {
        const name = providerName(p);
        const meta = PROVIDER_META[p];
        const collector = asObject(asObject(api.providers)[p]);
        const proxyRecord = asObject(asObject(proxy.providers)[p]);
        const capability = PROXY_CAPTURE[p];
        const list = vault.store.providers[p] ?? [];
        const summary = storeSummary(list, vault.store.mode);
        const masked = live ? (settingsMasked[p] ?? "") : summary.activeMasked;
        const auth = providerAuthStatus(p, backgroundStatus);
        const vertex = auth?.isGoogleVertexActive === true;
        const rowState = vaultRowState(masked, collector, proxyRecord, capability, vertex);
        const { source, hasEnvKey: env, hasVaultKey: hasVault, hasCredential: stored, rowsTotal: rows, observedProxyAuth: observedAuth } = rowState;
        const authSummary = googleCredentialSummary(p, stored, auth);
        const adminSupported = rowState.supportsAdmin;
        const proxySupported = rowState.supportsProxy;
        const hasAdmin = rowState.hasAdminCredential;
        const overrides = Object.entries(projectMasked)
          .filter(([, keys]) => typeof asObject(keys)[p] === "string")
          .map(([project, keys]) => [project, String(asObject(keys)[p])] as const)
          .sort(([a], [b]) => a.localeCompare(b));
        const keyPill =
          !live && hasVault && !vertex
            ? { label: "DEMO STORE", color: "#FCD34D", title: `Active key comes from the ${appMode} demo store, isolated from Live.` }
            : vertex
              ? { label: authSummary.keySourceValue || "VERTEX ADC", color: "#67E8F9", title: authSummary.title || "Google Vertex AI / Cloud ADC is active." }
              : env && hasVault
                ? { label: "ENV + VAULT", color: "#67E8F9", title: "Environment auth is active, and a backend vault key is also stored for reveal/delete." }
                : env
                  ? { label: "ENV", color: "#67E8F9", title: "Credential comes from backend environment configuration." }
                  : hasVault
                    ? { label: "VAULT", color: "#34D399", title: "Credential is saved in the live backend vault." }
                    : {
                        label: "NO VAULT",
                        color: "#F87171",
                        title: observedAuth
                          ? "No vault key is stored, but request-carried auth has been observed through proxy traffic."
                          : "No vault key is currently stored for this provider.",
                      };
        const revealedKey = vault.revealed[p];
        const draft = vault.drafts[p] ?? "";
        const notice = vault.notices[p];
        const readout = vault.readouts[p];
        const status = collectorStatusLabel(collector.status);
        const saveLabel = live ? (stored ? "UPDATE KEY" : "SAVE KEY") : hasVault ? "UPDATE DEMO KEY" : "SAVE DEMO KEY";
        const save = async () => {
          if (draft.trim().length <= 5) return;
          const existed = hasVault;
          const ok = await vault.persistProviderKey(p, draft.trim());
          vault.setNotice(
            p,
            ok
              ? {
                  tone: "success",
                  message: live ? `${name} key saved.` : `${name} demo key saved.`,
                  detail: live
                    ? existed
                      ? "Stored vault key updated."
                      : "Stored in the live backend vault."
                    : `Stored in the ${appMode === "showcase" ? "Showcase" : "Sandbox"} demo store only — Live keys are untouched.`,
                }
              : {
                  tone: "error",
                  message: `${name} key save failed.`,
                  detail: live ? "The live backend did not accept this credential save request." : "The demo store did not accept this credential.",
                },
          );
        };
        const remove = async () => {
          const ok = await vault.deleteProviderKey(p);
          vault.setNotice(p, keyDeleteOutcome(name, env, ok));
        };
        return (
          <div class="vault-row" data-provider={p} key={p}>
            <div class="vault-row-main">
              <span class="vault-badge" style={{ background: meta?.color ?? "#64748B" }}>
                {name[0]}
              </span>
              <span class="vault-name">{name}</span>
              <Pill {...keyPill} />
              <button
                type="button"
                class="vault-keys"
                title={`Manage ${name} credentials in the ${live ? "Live vault" : `${appMode} demo store`}: labels, default, enable/disable, replace, remove.`}
                onClick={() => setManaging(managing === p ? null : p)}
              >
                {summary.chip ?? "KEYS"} {managing === p ? "▴" : "▾"}
              </button>
              {expanded ? (
                <>
                  <Pill {...proxyPill(rowState, typeof proxyRecord.detail === "string" ? proxyRecord.detail : "")} />
                  <Pill
                    label={rows > 0 ? `${rows} ${rows === 1 ? "ROW" : "ROWS"}` : "NONE YET"}
                    color="#A78BFA"
                    title={rows > 0 ? "Live API rows are stored for this provider." : "No live API rows have been stored for this provider yet."}
                  />
                  <code
                    class={revealedKey ? "vault-revealed" : "vault-masked"}
                    title={revealedKey ? "Temporarily revealed stored vault key." : "Masked stored vault key preview."}
                  >
                    {revealedKey ?? masked}
                  </code>
                  {env ? <span class="vault-env">ENV CONFIGURED</span> : null}
                  {authSummary.fallbackLabel ? <span class="vault-env">{authSummary.fallbackLabel}</span> : null}
                </>
              ) : null}
              <input
                type="password"
                autocomplete="off"
                aria-label={`${name} key`}
                value={draft}
                placeholder={p === "google" ? (hasVault ? "Replace Gemini key…" : "Paste Gemini key…") : stored ? "Replace key…" : "Paste API key…"}
                onInput={(e) => vault.setDraft(p, e.currentTarget.value)}
                onKeyDown={(e) => {
                  if (e.key === "Enter") void save();
                }}
              />
              <button
                type="button"
                disabled={draft.trim().length <= 5}
                title={
                  p === "google"
                    ? "Save the Gemini / AI Studio API key — the default Google credential mode. Vertex AI / Cloud ADC is detected separately as local auth."
                    : stored
                      ? "Save and replace the stored provider key."
                      : "Save this provider key to the live backend vault."
                }
                onClick={() => void save()}
              >
                {saveLabel}
              </button>
              {expanded && hasVault ? (
                <>
                  <button
                    type="button"
                    disabled={!live}
                    title="Unlock with the Master PIN, then copy the stored vault key."
                    onClick={() => vault.requestAccess(p, "copy")}
                  >
                    COPY
                  </button>
                  <button
                    type="button"
                    disabled={!live}
                    title={
                      revealedKey ? "Hide the temporarily revealed vault key." : "Reveal the stored vault key for 12 seconds after Master PIN confirmation."
                    }
                    onClick={() => vault.requestAccess(p, "reveal")}
                  >
                    {revealedKey ? "HIDE" : "REVEAL"}
                  </button>
                  <button type="button" title="Delete the stored vault credential only. Historical API telemetry stays." onClick={() => void remove()}>
                    DELETE KEY
                  </button>
                </>
              ) : null}
              {!expanded ? (
                <button type="button" title="Expand API Vault management and diagnostics." onClick={() => setExpanded(true)}>
                  MANAGE
                </button>
              ) : null}
            </div>
            <PinPromptRow vault={vault} provider={p} project={null} />
            {notice ? (
              <p class={`vault-notice tone-${notice.tone}`}>
                {notice.message} <span>{notice.detail}</span>
              </p>
            ) : null}
            {expanded ? (
              <div class="vault-state">
                <p>
                  <strong>State:</strong> {authSummary.collapsedSummary || stateLine(rowState)}
                </p>
                <p>
                  <strong>Stored:</strong> {storedLine(rowState, collector)}
                </p>
              </div>
            ) : null}
            {expanded ? <CredentialModes provider={p} vertexActive={vertex} unknownDetail={auth?.mode === "unknown" ? auth.detail : ""} /> : null}
            {expanded && overrides.length > 0 ? (
              <div class="vault-overrides">
                <strong>Project Overrides</strong> <span>{`${overrides.length} stored`}</span>
                {overrides.map(([project, mask]) => (
                  <ProjectOverride
                    key={project}
                    vault={vault}
                    provider={p}
                    name={name}
                    project={project}
                    masked={mask}
                    live={live}
                    onDelete={onDeleteOverride}
                  />
                ))}
              </div>
            ) : null}
            {managing === p ? (
              <CredentialManager providerKey={p} providerName={name} credentials={list} mode={vault.store.mode} adcDetected={vertex} ops={vault.opsFor()} />
            ) : null}
            {expanded ? (
              <details class="vault-diagnostics">
                <summary>
                  Advanced Diagnostics <span>Admin {adminSupported ? (stored ? status.label : "AUTH MISSING") : "UNSUPPORTED"}</span>
                </summary>
                <div>
                  <Pill
                    label={adminSupported ? (hasAdmin || stored ? status.label : "AUTH MISSING") : "UNSUPPORTED"}
                    color={adminSupported ? status.color : "rgba(255,255,255,0.5)"}
                    title={typeof collector.detail === "string" && collector.detail ? collector.detail : "Autonomous backend admin polling collector status."}
                  />
                  <p>Last attempt: {shortDate(collector.last_attempt_at) || "Never"}</p>
                  <p>
                    Last result: {typeof collector.last_result === "string" && collector.last_result ? collector.last_result : "Awaiting validation or sync."}
                  </p>
                  <p>Why no data: {whyNoData(rowState)}</p>
                  <p>Last ingest: {shortDate(collector.last_ingest_at) || "None"}</p>
                  <p>Proxy path: {proxyPath(rowState, typeof proxyRecord.detail === "string" ? proxyRecord.detail : "")}</p>
                  <p>Admin path: {adminPath(rowState)}</p>
                  {proxySupported ? (
                    <p>
                      Proxy hint:{" "}
                      {typeof proxyRecord.detail === "string"
                        ? proxyRecord.detail
                        : "Per-request proxy capture works when your client points at Vexa's local proxy."}{" "}
                      <code>{`base_url="${API_BASE}${capability?.proxyBasePath ?? ""}"`}</code>
                    </p>
                  ) : null}
                  {stored && adminSupported ? (
                    <button
                      type="button"
                      disabled={!live || readout?.busy}
                      title="Validate the saved admin polling credential path against the backend collector."
                      onClick={() => void vault.runCollectorAction(p, "validate")}
                    >
                      VALIDATE CREDENTIAL
                    </button>
                  ) : null}
                  {adminSupported && (hasAdmin || source !== "") ? (
                    <button
                      type="button"
                      disabled={!live || readout?.busy}
                      title="Run the autonomous admin collector now and check whether new live rows are stored."
                      onClick={() => void vault.runCollectorAction(p, "sync")}
                    >
                      RUN SYNC NOW
                    </button>
                  ) : null}
                  {readout ? (
                    <button type="button" onClick={() => vault.clearReadout(p)}>
                      CLEAR STATUS
                    </button>
                  ) : null}
                  {readout ? (
                    <div class={`vault-readout tone-${readout.tone}`}>
                      <p>{readout.message}</p>
                      {readout.detail ? <p>{readout.detail}</p> : null}
                      {readout.delta ? <p>{deltaText(readout.delta)}</p> : null}
                    </div>
                  ) : null}
                </div>
              </details>
            ) : null}
          </div>
        );
      })}
      <div class="vault-architecture">
        <h4>📡 Tracking Architecture Overview</h4>
        <p>How Vexa-Monitor correlates data passively.</p>
        <div>
          <strong>🛡️ LOCAL PROXY GATEWAY</strong>
          <p>
            Intercepts raw REST and websocket payloads directed at provider endpoints. Offers perfectly accurate token counting, cost modeling, and enforces
            Hard Limits natively by returning 429s (Too Many Requests) when budgets are exhausted.
          </p>
        </div>
        <div>
          <strong>🧩 AMBIENT CHROME EXTENSION</strong>
          <p>Observes the providers' web chat front ends, extracts token metrics from page events and pushes the telemetry to the hub's ingest route.</p>
        </div>
      </div>
    </section>
  );
}

// The ways a provider can authenticate: Google's modes with the default
// and the device ADC marked, one key for the simple providers. When the
// service has not said how Google authenticates, the box says so instead of
// claiming either route.
function CredentialModes({ provider, vertexActive, unknownDetail }: { provider: string; vertexActive: boolean; unknownDetail: string }) {
  const kind = providerClass(provider);
  return (
    <div class="vault-modes" data-provider-class={kind}>
      <strong>Credential Modes</strong>
      {kind === "google" ? (
        <>
          <p class="vault-modes-head">{credentialHeaderLabel(provider)}</p>
          <p>{DEFAULT_MODE_LINE}</p>
          {vertexActive ? <p>{detectedAdcLine(true)}</p> : null}
          {unknownDetail ? <p class="vault-modes-unknown">{unknownDetail}</p> : null}
          <ul>
            {credentialModeLines(provider, vertexActive).map((m) => (
              <li key={m.id} class={m.later ? "vault-mode-later" : undefined}>
                <span>{m.text}</span> <span>{m.needs}</span>
              </li>
            ))}
          </ul>
        </>
      ) : (
        <p>{kind === "simple" ? "API key — default" : "Credential modes not yet modeled"}</p>
      )}
      <p class="vault-modes-foot">Key presence enables a verification test, never a Live-proven claim.</p>
    </div>
  );
}

// The Master PIN prompt under a provider or one of its project overrides.
function PinPromptRow({ vault, provider, project }: { vault: VaultState; provider: string; project: string | null }) {
  const prompt = vault.prompt;
  if (!prompt || prompt.providerId !== provider || prompt.projectName !== project) return null;
  return (
    <div class="vault-pin-prompt">
      <span>{prompt.purpose === "copy" ? "COPY PIN" : "REVEAL PIN"}</span>
      <input
        type="password"
        inputMode="numeric"
        maxLength={4}
        aria-label="Master PIN"
        value={prompt.pin}
        onInput={(e) => vault.setPromptPin(e.currentTarget.value.replace(/\D/g, "").slice(0, 4))}
        onKeyDown={(e) => {
          if (e.key === "Enter") void vault.submitPin(prompt.pin);
          if (e.key === "Escape") vault.cancelPrompt();
        }}
      />
      <button type="button" disabled={prompt.busy} onClick={() => void vault.submitPin(prompt.pin)}>
        {prompt.busy ? "UNLOCKING" : "UNLOCK"}
      </button>
      <button type="button" onClick={vault.cancelPrompt}>
        CANCEL
      </button>
      <span class={prompt.error ? "vault-pin-error" : "vault-pin-hint"}>{prompt.error || "Master PIN required before the stored key leaves the vault."}</span>
    </div>
  );
}

interface OverrideProps {
  vault: VaultState;
  provider: string;
  name: string;
  project: string;
  masked: string;
  live: boolean;
  onDelete(project: string, provider: string): Promise<boolean>;
}

function ProjectOverride({ vault, provider, name, project, masked, live, onDelete }: OverrideProps) {
  const scope = `${project}::${provider}`;
  const revealed = vault.revealed[scope];
  const notice = vault.notices[scope];
  const remove = async () => {
    const ok = await onDelete(project, provider);
    // A deleted override's entry goes away with it: the provider row says so.
    vault.setNotice(
      ok ? provider : scope,
      ok
        ? { tone: "success", message: `${name} project override deleted.`, detail: `No project override key is stored for ${project}.` }
        : {
            tone: "error",
            message: `${name} project override delete failed.`,
            detail: "The live backend did not accept this project override delete request.",
          },
    );
  };
  return (
    <div class="vault-override" data-project={project}>
      <span>{project}</span> <span class="vault-pill">PROJECT OVERRIDE</span>{" "}
      <code class={revealed ? "vault-revealed" : "vault-masked"}>{revealed ?? masked}</code>
      <button
        type="button"
        disabled={!live}
        title="Unlock with the Master PIN, then copy the stored project override key."
        onClick={() => vault.requestAccess(provider, "copy", project)}
      >
        COPY
      </button>
      <button
        type="button"
        disabled={!live}
        title={
          revealed
            ? "Hide the temporarily revealed project override key."
            : "Reveal the stored project override key for 12 seconds after Master PIN confirmation."
        }
        onClick={() => vault.requestAccess(provider, "reveal", project)}
      >
        {revealed ? "HIDE" : "REVEAL"}
      </button>
      <button
        type="button"
        disabled={!live}
        title="Delete only this project-scoped override. The global provider key remains unchanged."
        onClick={() => void remove()}
      >
        DELETE OVERRIDE
      </button>
      <PinPromptRow vault={vault} provider={provider} project={project} />
      {notice ? (
        <p class={`vault-notice tone-${notice.tone}`}>
          {notice.message} <span>{notice.detail}</span>
        </p>
      ) : null}
    </div>
  );
}
