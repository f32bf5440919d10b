// One provider's credentials in the mode's store: add, rename, replace,
// enable, disable, make default and remove. Secrets are sent once and never
// shown again; every row holds only the masked value.
import { useState } from "preact/hooks";
import { STORE_LABELS, TYPE_LABELS, credentialDate, credentialRefusal, newCredentialLabel, type AuthType, type ProviderCredential } from "./credential-store";

export interface CredentialOps {
  create(body: { provider: string; label: string; auth_type: AuthType; api_key: string; make_default: boolean }): Promise<void>;
  update(id: string, change: { label?: string; api_key?: string; enabled?: boolean; make_default?: true }): Promise<void>;
  remove(id: string): Promise<void>;
}

export interface CredentialManagerProps {
  providerKey: string;
  providerName: string;
  credentials: readonly ProviderCredential[];
  mode: string;
  adcDetected: boolean;
  ops: CredentialOps;
}

const message = (error: unknown) => (error instanceof Error ? error.message : String(error));

export function CredentialManager({ providerKey, providerName, credentials, mode, adcDetected, ops }: CredentialManagerProps) {
  const demo = mode !== "live";
  const [busy, setBusy] = useState(false);
  const [label, setLabel] = useState("");
  const [type, setType] = useState<AuthType>("api_key");
  const [secret, setSecret] = useState("");
  const [makeDefault, setMakeDefault] = useState(false);
  const [error, setError] = useState("");

  const run = async (action: () => Promise<void>): Promise<boolean> => {
    setBusy(true);
    try {
      await action();
      return true;
    } finally {
      setBusy(false);
    }
  };

  const add = async () => {
    const refusal = credentialRefusal(secret, label);
    if (refusal) {
      setError(refusal);
      return;
    }
    setError("");
    try {
      await run(() =>
        ops.create({
          provider: providerKey,
          label: newCredentialLabel(label, credentials.length),
          auth_type: type,
          api_key: secret.trim(),
          make_default: makeDefault,
        }),
      );
      setLabel("");
      setSecret("");
      setMakeDefault(false);
    } catch (e) {
      setError(message(e));
    }
  };

  const storeName = mode === "showcase" ? "Showcase" : "Sandbox";
  return (
    <section class="credential-manager" data-provider={providerKey}>
      <header>
        <h4>{`${providerName} credentials`}</h4>
        <span class="credential-store-label" style={{ color: demo ? "#FCD34D" : undefined }}>
          {`${STORE_LABELS[mode] ?? STORE_LABELS.live} · ${credentials.length} stored`}
        </span>
      </header>
      {demo ? (
        <p class="credential-demo-note">
          {`Demo credentials live only in the ${storeName} store — they cannot read, replace or remove Live keys. Calls made with them are real provider requests: they are recorded in this Demo store only and are not governed by Live budget caps.`}
          {mode === "sandbox" ? " Resetting the Sandbox clears them." : ""}
        </p>
      ) : null}
      {adcDetected ? (
        <p class="credential-adc-note">
          Vertex AI · ADC is detected as device auth from this machine's Google Cloud environment. It is not a stored key and is never listed here.
        </p>
      ) : null}
      {credentials.length === 0 ? (
        <p class="credential-empty">No credentials stored in this store yet.</p>
      ) : (
        <ul class="credential-rows">
          {credentials.map((c) => (
            <CredentialRow key={c.id} credential={c} busy={busy} run={run} ops={ops} />
          ))}
        </ul>
      )}
      <div class="credential-add">
        <input
          type="text"
          maxLength={48}
          value={label}
          placeholder={credentials.length > 0 ? "Label (e.g. Work)" : "Label (Default)"}
          aria-label="Credential label"
          onInput={(e) => setLabel(e.currentTarget.value)}
        />
        <select aria-label="Credential type" value={type} onChange={(e) => setType(e.currentTarget.value as AuthType)}>
          <option value="api_key">{TYPE_LABELS.api_key}</option>
          <option value="admin_key">{TYPE_LABELS.admin_key}</option>
        </select>
        <input
          type="password"
          value={secret}
          autocomplete="off"
          placeholder={demo ? "Paste demo key…" : "Paste key…"}
          aria-label="Credential secret"
          onInput={(e) => setSecret(e.currentTarget.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter" && secret.trim() && !busy) void add();
          }}
        />
        {credentials.length > 0 ? (
          <label>
            <input type="checkbox" checked={makeDefault} onChange={(e) => setMakeDefault(e.currentTarget.checked)} /> make it the default
          </label>
        ) : (
          <span class="credential-first-note">The first credential becomes the default.</span>
        )}
        <button type="button" disabled={busy || !secret.trim()} onClick={() => void add()}>
          {busy ? "SAVING…" : demo ? "+ ADD DEMO KEY" : "+ ADD KEY"}
        </button>
      </div>
      {error ? (
        <p class="credential-error" style={{ color: "#F87171" }}>
          {error}
        </p>
      ) : null}
    </section>
  );
}

interface RowProps {
  credential: ProviderCredential;
  busy: boolean;
  run(action: () => Promise<void>): Promise<boolean>;
  ops: CredentialOps;
}

function CredentialRow({ credential: c, busy, run, ops }: RowProps) {
  const [editing, setEditing] = useState<"rename" | "replace" | null>(null);
  const [draft, setDraft] = useState("");
  const [confirming, setConfirming] = useState(false);
  const [error, setError] = useState("");
  const active = c.enabled && c.is_default;

  const act = async (action: () => Promise<void>) => {
    setError("");
    try {
      await run(action);
      return true;
    } catch (e) {
      setError(message(e));
      return false;
    }
  };
  const open = (kind: "rename" | "replace") => {
    if (editing === kind) {
      setEditing(null);
      return;
    }
    setEditing(kind);
    setDraft(kind === "rename" ? c.label : "");
    setError("");
  };
  const save = async () => {
    if (!draft.trim()) return;
    if (editing === "replace") {
      const refusal = credentialRefusal(draft);
      if (refusal) {
        setError(refusal);
        return;
      }
    }
    const change = editing === "rename" ? { label: draft.trim() } : { api_key: draft.trim() };
    if (await act(() => ops.update(c.id, change))) setEditing(null);
  };
  const added = `added ${credentialDate(c.created_at)}${c.updated_at !== c.created_at ? ` · updated ${credentialDate(c.updated_at)}` : ""}`;

  return (
    <li
      class="credential-row"
      data-credential={c.id}
      style={{ border: active ? "1px solid #34D399" : "1px solid rgba(255,255,255,0.1)", opacity: c.enabled ? 1 : 0.55 }}
    >
      <div class="credential-row-head">
        <span class="credential-label" style={{ maxWidth: "180px", overflow: "hidden", textOverflow: "ellipsis", whiteSpace: "nowrap" }}>
          {c.label}
        </span>
        <span class="credential-type">{TYPE_LABELS[c.auth_type] ?? c.auth_type}</span>
        {active ? <span title="The credential Vexa uses for this provider in this mode.">ACTIVE · DEFAULT</span> : null}
        {!c.enabled ? <span>DISABLED · never used</span> : null}
        <code title="Masked — the secret is never shown after save.">{c.masked}</code>
      </div>
      <div class="credential-dates">{added}</div>
      <div class="credential-actions">
        {!active ? (
          <button
            type="button"
            disabled={busy}
            title="Use this credential for this provider (enables it)."
            onClick={() => void act(() => ops.update(c.id, { make_default: true }))}
          >
            MAKE DEFAULT
          </button>
        ) : null}
        <button
          type="button"
          disabled={busy}
          title={c.enabled ? "Keep it stored but never use it." : "Allow this credential to be used."}
          onClick={() => void act(() => ops.update(c.id, { enabled: !c.enabled }))}
        >
          {c.enabled ? "DISABLE" : "ENABLE"}
        </button>
        <button type="button" disabled={busy} onClick={() => open("rename")}>
          RENAME
        </button>
        <button type="button" disabled={busy} title="Replace the secret, keeping label and history." onClick={() => open("replace")}>
          REPLACE
        </button>
        {confirming ? (
          <>
            <button type="button" disabled={busy} onClick={() => setConfirming(false)}>
              CANCEL
            </button>
            <button type="button" disabled={busy} onClick={() => void act(() => ops.remove(c.id))}>
              CONFIRM REMOVE
            </button>
          </>
        ) : (
          <button type="button" disabled={busy} title="Remove this credential only. Historical API telemetry stays." onClick={() => setConfirming(true)}>
            REMOVE
          </button>
        )}
      </div>
      {editing ? (
        <div class="credential-editor">
          <input
            type={editing === "rename" ? "text" : "password"}
            maxLength={editing === "rename" ? 48 : undefined}
            value={draft}
            placeholder={editing === "rename" ? "Label" : "Paste replacement secret…"}
            aria-label={editing === "rename" ? "New label" : "Replacement secret"}
            onInput={(e) => setDraft(e.currentTarget.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter") void save();
              if (e.key === "Escape") setEditing(null);
            }}
          />
          <button type="button" disabled={busy || !draft.trim()} onClick={() => void save()}>
            SAVE
          </button>
        </div>
      ) : null}
      {error ? (
        <p class="credential-error" style={{ color: "#F87171" }}>
          {error}
        </p>
      ) : null}
    </li>
  );
}
