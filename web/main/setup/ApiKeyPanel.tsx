// "API KEY CONFIGURATION" for one provider: the stored key's mask and where it
// lives, an editor that saves through the caller, the collector's status and
// the per-request proxy block. Every request goes through the callbacks.
import { useEffect, useState } from "preact/hooks";
import { keySourceLabel, keySourceTooltip } from "./key-helpers";
import {
  type DiagnosticReadout,
  closedKeyText,
  collectorLines,
  collectorStatusChip,
  proxyBlock,
  readoutDelta,
  sufficiencyChip,
  supportTierChip,
} from "./key-panel-texts";
import { SETUP_STYLES } from "./styles";

export interface ApiKeyPanelProps {
  providerId: string;
  providerName: string;
  providerColor?: string;
  currentKey?: string;
  savedMask?: string;
  savedSource?: string;
  syncStatus?: unknown;
  proxyStatus?: unknown;
  proxyCapability?: unknown;
  proxyBaseUrl?: string;
  proxySnippet?: string;
  // Only false counts as a refusal; anything else closes the editor.
  onSave(providerId: string, key: string): Promise<boolean | undefined | unknown> | boolean | undefined;
  onValidate?(providerId: string): void;
  onRunSync?(providerId: string): void;
  onClearReadout?(providerId: string): void;
  diagnosticReadout?: DiagnosticReadout | null;
  storageHint?: string;
}

export const KEY_SAVE_REFUSED = "Live-mode backend vault save failed. Background API sync will stay unavailable until the key is accepted.";
const DEFAULT_HINT = "Keys are stored in the active workspace. Live-mode keys can also back supported autonomous API collectors.";

export function ApiKeyPanel(props: ApiKeyPanelProps) {
  const currentKey = props.currentKey ?? "";
  const savedMask = props.savedMask ?? "";
  const source = props.savedSource ?? "";
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState(currentKey);
  const [revealed, setRevealed] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");

  useEffect(() => {
    if (!editing) setDraft(currentKey);
  }, [currentKey, editing]);

  const known = Boolean(savedMask || currentKey || source);
  const sync = (props.syncStatus ?? {}) as Record<string, unknown>;
  const proxy = proxyBlock(props.proxyStatus, props.proxyCapability, props.proxyBaseUrl ?? "");
  const readout = props.diagnosticReadout ?? null;
  const hasActions = Boolean(props.onValidate || props.onRunSync);
  const syncUnsupported = sync.status === "unsupported";

  const toggle = () => {
    if (editing) setDraft(currentKey);
    setError("");
    setEditing(!editing);
  };

  // A blank draft is never sent: the callers read an empty key as "remove".
  const blank = draft.trim() === "";
  const save = async () => {
    if (busy || blank) return;
    setBusy(true);
    setError("");
    let result: unknown;
    try {
      result = await props.onSave(props.providerId, draft);
    } catch {
      result = false;
    }
    setBusy(false);
    if (result === false) {
      setError(KEY_SAVE_REFUSED);
      return;
    }
    setEditing(false);
  };

  return (
    <section
      class="api-key-panel"
      data-testid="api-key-panel"
      data-provider={props.providerId}
      style={props.providerColor ? { borderColor: `${props.providerColor}55` } : undefined}
    >
      <style>{SETUP_STYLES}</style>
      <header>
        <h4>API KEY CONFIGURATION</h4>
        {known && !editing ? <span class="api-key-source" title={keySourceTooltip(source)}>{`✓ ${keySourceLabel(source)}`}</span> : null}
        <button type="button" class="key-toggle" onClick={toggle}>
          {editing ? "ABORT" : known ? "REPLACE" : "PROVISION KEY"}
        </button>
      </header>
      {editing ? (
        <>
          <form
            class="api-key-editor"
            onSubmit={(e) => {
              e.preventDefault();
              void save();
            }}
          >
            <input
              type={revealed ? "text" : "password"}
              value={draft}
              placeholder={`Enter ${props.providerName} API key...`}
              autoComplete="off"
              spellcheck={false}
              aria-label={`${props.providerName} API key`}
              onInput={(e) => setDraft((e.target as HTMLInputElement).value)}
            />
            <button
              type="button"
              title="Hold to reveal"
              aria-label="Hold to reveal"
              onPointerDown={() => setRevealed(true)}
              onPointerUp={() => setRevealed(false)}
              onPointerLeave={() => setRevealed(false)}
            >
              👁
            </button>
            <button type="submit" disabled={busy || blank}>
              {busy ? "SAVING" : "SAVE"}
            </button>
          </form>
          {error ? (
            <p class="api-key-error" role="alert">
              {error}
            </p>
          ) : null}
          <small class="api-key-hint">{props.storageHint || DEFAULT_HINT}</small>
        </>
      ) : (
        <>
          <div class="api-key-mask" data-testid="api-key-mask">
            {closedKeyText(savedMask, currentKey, source)}
          </div>
          <div class="api-key-chips">
            {source ? <span>{source.toUpperCase()}</span> : null}
            {props.syncStatus
              ? [collectorStatusChip(sync.status), supportTierChip(sync.support_tier), sufficiencyChip(sync.credential_sufficiency)].map((chip) => (
                  <span key={chip.label} style={{ color: chip.color }}>
                    {chip.label}
                  </span>
                ))
              : null}
          </div>
          {props.syncStatus ? (
            <div class="api-key-lines">
              {collectorLines(props.syncStatus).map((line) => (
                <span key={line}>{line}</span>
              ))}
            </div>
          ) : null}
        </>
      )}
      {proxy ? (
        <div class="api-key-proxy" data-testid="api-key-proxy">
          <strong>
            PER-REQUEST PROXY <span>{proxy.tier}</span>
          </strong>
          <small>{proxy.detail}</small>
          {proxy.lines.map((line) => (
            <small key={line}>{line}</small>
          ))}
          {proxy.capturable && props.proxySnippet ? <code>{props.proxySnippet}</code> : null}
          {proxy.authHint ? <small>{proxy.authHint}</small> : null}
        </div>
      ) : null}
      {hasActions ? (
        <div class="api-key-actions">
          {props.onValidate ? (
            <button type="button" disabled={readout?.busy === true} onClick={() => props.onValidate?.(props.providerId)}>
              VALIDATE CREDENTIAL
            </button>
          ) : null}
          {props.onRunSync ? (
            <button
              type="button"
              disabled={readout?.busy === true || syncUnsupported}
              title={
                syncUnsupported
                  ? "No autonomous backend collector is implemented for this provider yet."
                  : "Run the backend collector now and see whether it stores live rows."
              }
              onClick={() => props.onRunSync?.(props.providerId)}
            >
              RUN SYNC NOW
            </button>
          ) : null}
          <button type="button" disabled={!readout} onClick={() => props.onClearReadout?.(props.providerId)}>
            CLEAR STATUS
          </button>
        </div>
      ) : null}
      {readout ? (
        <div class="api-key-lines" data-testid="api-key-readout">
          {readout.message ? <strong>{readout.message}</strong> : null}
          {readout.detail ? <span>{readout.detail}</span> : null}
          <span>{readoutDelta(readout)}</span>
        </div>
      ) : null}
    </section>
  );
}
