// "CONNECT AN AGENT": the automatic connection of Claude Code to a project
// through the local service, the first-report wait, the connected
// projects, the pipeline check and the one-session command.
import { useEffect, useRef, useState } from "preact/hooks";
import {
  AgentButton,
  CopyButton,
  GlassSection,
  InstructionPreview,
  LaneTextField,
  NoticeLine,
  SectionHeader,
  ToggleChip,
  agentActivityResult,
  onWindowFileDrop,
  shortenPath,
} from "../../shared";
import {
  type ApiClient,
  getFirstReport,
  getIntegrations,
  installIntegration,
  previewIntegration,
  removeIntegration,
  sendActivityTestEvent,
  sessionOnlyIntegration,
} from "../../../runtime/index";
import {
  integrationErrorText,
  integrationStateText,
  lastFolderName,
  type StatusLineAnswer,
  startCommand,
  statusLineText,
  waitingTooLong,
} from "./connect-texts";

type Preset = "recommended" | "minimal" | "detailed";
const PRESETS: readonly { id: Preset; label: string; text: string }[] = [
  { id: "recommended", label: "Recommended", text: "Start, stop, waiting for you, plus the agent's short notes." },
  { id: "minimal", label: "Minimal", text: "Only when it starts, stops and waits — no notes from the agent." },
  { id: "detailed", label: "Detailed", text: "Recommended, plus the test and review results the agent ran." },
];
const POLL_MS = 3000;
const UNREACHABLE = "Vexa's local service isn't reachable right now.";

interface IntegrationRow {
  provider: string;
  project_root: string;
  preset: Preset;
  state: string;
}
interface IntegrationsAnswer {
  platform_supported?: boolean;
  integrations?: IntegrationRow[];
}
interface Preview {
  folder: string;
  preset: Preset;
  statusLine: boolean;
  status_line?: StatusLineAnswer;
  will_create: boolean;
  project_name: string;
  merged_json_text: string;
  digest: string;
}
interface Installation {
  project_root: string;
  installed_at: string;
  exclude_skipped_reason: string | null;
  status_line?: StatusLineAnswer;
}

function localTime(iso: string): string {
  const t = Date.parse(iso);
  return Number.isNaN(t) ? iso : new Date(t).toLocaleString();
}

export function ConnectSection({ client }: { client: ApiClient }) {
  const [answer, setAnswer] = useState<IntegrationsAnswer | null>(null);
  const [live, setLive] = useState<boolean | null>(null);
  const [folder, setFolder] = useState("");
  const [preset, setPreset] = useState<Preset>("recommended");
  const [statusLine, setStatusLine] = useState(true);
  const [preview, setPreview] = useState<Preview | null>(null);
  const [showChange, setShowChange] = useState(false);
  const [installation, setInstallation] = useState<Installation | null>(null);
  const [firstReportAt, setFirstReportAt] = useState<string | null>(null);
  const [waiting, setWaiting] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [confirming, setConfirming] = useState<string | null>(null);
  const [pipeline, setPipeline] = useState<string | null>(null);
  const [sessionCommand, setSessionCommand] = useState<string | null>(null);
  const [dropReady, setDropReady] = useState(false);
  const mounted = useRef(true);
  useEffect(
    () => () => {
      mounted.current = false;
    },
    [],
  );

  // A folder dropped on the window fills the field (the shell gives paths).
  useEffect(() => {
    let remove: (() => void) | null = null;
    let gone = false;
    void onWindowFileDrop((paths) => {
      setFolder(paths[0]);
      setPreview(null);
    })
      .then((remover) => {
        if (gone) remover?.();
        else {
          remove = remover;
          setDropReady(remover !== null);
        }
      })
      // No drop listener: the field is typed.
      .catch(() => {
        if (!gone) setDropReady(false);
      });
    return () => {
      gone = true;
      remove?.();
    };
  }, []);

  const load = async () => {
    const r = await agentActivityResult<IntegrationsAnswer & { available?: boolean }>(getIntegrations(client));
    if (!mounted.current) return;
    if (r.data?.available === false) {
      setLive(false);
      return;
    }
    if (r.ok && r.data) {
      setAnswer(r.data);
      setLive(true);
      setError(null);
    } else setError(UNREACHABLE);
  };
  useEffect(() => {
    void load();
  }, []);

  // The first report: polled while the page is visible, one poll at a time.
  const polling = useRef(false);
  useEffect(() => {
    if (!installation || firstReportAt || live !== true) return;
    const poll = async () => {
      if (polling.current || document.visibilityState !== "visible") return;
      polling.current = true;
      const r = await agentActivityResult<{ report?: { received_at?: string } | null }>(
        getFirstReport(client, "claude_code", installation.project_root, installation.installed_at),
      );
      polling.current = false;
      if (!mounted.current) return;
      if (r.ok && r.data?.report?.received_at) setFirstReportAt(r.data.report.received_at);
      setWaiting(waitingTooLong(installation.installed_at, Date.now()));
    };
    void poll();
    const timer = setInterval(() => void poll(), POLL_MS);
    const onVisibility = () => void poll();
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      clearInterval(timer);
      document.removeEventListener("visibilitychange", onVisibility);
    };
  }, [installation, firstReportAt, live]);

  const canAct = live === true && answer?.platform_supported === true && !busy;
  const act = async (work: () => Promise<void>) => {
    setBusy(true);
    setError(null);
    try {
      await work();
    } finally {
      if (mounted.current) setBusy(false);
    }
  };
  const failText = (code: string | null) => integrationErrorText(code ?? "");

  const doPreview = () =>
    act(async () => {
      const r = await agentActivityResult<Omit<Preview, "folder" | "preset" | "statusLine">>(
        previewIntegration(client, { provider: "claude_code", project_path: folder, preset, status_line: statusLine }),
      );
      if (!mounted.current) return;
      if (r.ok && r.data) {
        setPreview({ ...r.data, folder, preset, statusLine });
        setShowChange(false);
      } else setError(failText(r.error));
    });
  const connect = (root: string, chosen: Preset, digest?: string, withStatusLine = true) =>
    act(async () => {
      const body: Record<string, unknown> = { provider: "claude_code", project_path: root, preset: chosen, status_line: withStatusLine };
      if (digest) body.digest = digest;
      const r = await agentActivityResult<Installation>(installIntegration(client, body));
      if (!mounted.current) return;
      if (!r.ok || !r.data) {
        setError(failText(r.error));
        return;
      }
      setInstallation(r.data);
      setFirstReportAt(null);
      setWaiting(false);
      setFolder(r.data.project_root);
      setPreview(null);
      await load();
    });
  const disconnect = (root: string) =>
    act(async () => {
      const r = await agentActivityResult(removeIntegration(client, { provider: "claude_code", project_path: root }));
      if (!mounted.current) return;
      if (!r.ok) {
        setError(failText(r.error));
        return;
      }
      setConfirming(null);
      if (installation?.project_root === root) setInstallation(null);
      await load();
    });
  const checkPipeline = () =>
    act(async () => {
      const r = await agentActivityResult<{ receipt_id: string; received_at: string }>(sendActivityTestEvent(client));
      if (!mounted.current) return;
      setPipeline(
        r.ok && r.data
          ? `Vexa's reporting pipeline works — receipt ${r.data.receipt_id} at ${localTime(r.data.received_at)}. (This checks Vexa, not your agent.)`
          : `Pipeline check failed: ${r.error}.`,
      );
    });
  const oneSession = () =>
    act(async () => {
      const r = await agentActivityResult<{ command: string }>(sessionOnlyIntegration(client, { preset: "recommended" }));
      if (!mounted.current) return;
      if (r.ok && r.data?.command) setSessionCommand(r.data.command);
      else setError(failText(r.error));
    });

  const previewFits = preview !== null && preview.folder === folder && preview.preset === preset && preview.statusLine === statusLine;
  const previewStatusLine = previewFits ? statusLineText(preview?.status_line, "preview") : null;
  const installedStatusLine = installation ? statusLineText(installation.status_line, "connected") : null;
  const integrations = answer?.integrations ?? [];

  return (
    <GlassSection testId="connect-section">
      <SectionHeader title="CONNECT AN AGENT" note="Automatic · local only" />
      <p class="g2a-text">
        Connect your coding agent once. It will tell Vexa when it starts, when it needs you and when it stops — and leave a short note at important moments,
        like after a commit or when it's blocked. Everything stays on this computer.
      </p>
      {live === false && <NoticeLine tone="info">Connecting agents is available in Live mode.</NoticeLine>}
      {live === true && answer?.platform_supported === false && <NoticeLine tone="info">Automatic connection isn't available on Windows yet.</NoticeLine>}
      {live === null && !error && <NoticeLine tone="info">Checking Vexa's local connection service…</NoticeLine>}

      <div class="g2a-step">1 · Agent</div>
      <ToggleChip kind="radio" label="Claude Code" checked onToggle={() => undefined} />
      <ToggleChip kind="radio" label="Codex CLI" checked={false} disabled onToggle={() => undefined} />
      <div class="g2a-note">Coming soon — Codex asks you to approve hooks inside Codex; Vexa hasn't verified that flow yet.</div>

      <div class="g2a-step">2 · Project folder</div>
      <LaneTextField
        value={folder}
        testId="project-folder"
        placeholder="/home/you/projects/my-site"
        onInput={(v) => {
          setFolder(v);
          setPreview(null);
        }}
      />
      <div class="g2a-note">{`Pick the folder you open Claude Code in (a git project).${dropReady ? " You can also drop a project folder here." : ""}`}</div>

      <div class="g2a-step">3 · What to record</div>
      {PRESETS.map((p) => (
        <div key={p.id}>
          <ToggleChip
            kind="radio"
            label={p.label}
            checked={preset === p.id}
            testId={`preset-${p.id}`}
            onToggle={() => {
              setPreset(p.id);
              setPreview(null);
            }}
          />
          <span class="g2a-note">{p.text}</span>
        </div>
      ))}

      <div class="g2a-step">4 · Usage limits</div>
      <ToggleChip
        label="Track Claude Code's usage limits through its status line"
        checked={statusLine}
        testId="connect-status-line"
        onToggle={() => {
          setStatusLine(!statusLine);
          setPreview(null);
        }}
      />
      <div class="g2a-note">Claude Code tells its status line your 5-hour and weekly usage; a status line you already have is kept.</div>

      <div style={{ marginTop: 10 }}>
        <AgentButton testId="connect-preview" disabled={!canAct || folder.trim() === ""} onClick={() => void doPreview()}>
          PREVIEW
        </AgentButton>
        <AgentButton
          testId="connect-install"
          tone="solid"
          disabled={!canAct || !previewFits}
          onClick={() => preview && void connect(folder, preset, preview.digest, statusLine)}
        >
          CONNECT
        </AgentButton>
      </div>
      {previewFits && preview && (
        <div data-testid="connect-preview-text">
          <NoticeLine tone="info">
            {`Vexa will ${preview.will_create ? "create" : "update"} ${preview.project_name}/.claude/settings.local.json and add it to this project's local git ignore list. Nothing is committed or shared.`}
          </NoticeLine>
          {previewStatusLine && (
            <NoticeLine tone="info" testId="status-line-preview">
              {previewStatusLine}
            </NoticeLine>
          )}
          <AgentButton onClick={() => setShowChange(!showChange)}>{showChange ? "HIDE EXACT CHANGE" : "SHOW EXACT CHANGE"}</AgentButton>
          {showChange && <InstructionPreview text={preview.merged_json_text} label="Exact change" />}
        </div>
      )}
      {error && (
        <NoticeLine tone="warn" testId="connect-error">
          {error}
          {!answer && (
            <span style={{ marginLeft: 8 }}>
              <AgentButton onClick={() => void load()}>RETRY</AgentButton>
            </span>
          )}
        </NoticeLine>
      )}

      {installation && live === true && (
        <div data-testid="connect-installation">
          {installation.exclude_skipped_reason === "unsafe_exclude_file" && (
            <NoticeLine tone="warn">
              Connected. Vexa couldn't safely update this project's git ignore list, so add .claude/settings.local.json to your ignore file yourself if you
              don't want it in git status.
            </NoticeLine>
          )}
          {installedStatusLine && (
            <NoticeLine tone={installation.status_line?.state === "added" ? "ok" : "info"} testId="status-line-result">
              {installedStatusLine}
            </NoticeLine>
          )}
          {installation.status_line?.state === "kept_yours" && (
            <CopyButton label="COPY VEXA'S STATUS-LINE COMMAND" text={() => installation.status_line?.command ?? ""} />
          )}
          {firstReportAt ? (
            <NoticeLine tone="ok" testId="first-report">{`Connected · first report received ${localTime(firstReportAt)}.`}</NoticeLine>
          ) : (
            <>
              <NoticeLine tone="info">Listening — start Claude Code in this folder:</NoticeLine>
              <CopyButton label="COPY START COMMAND" text={() => startCommand(installation.project_root)} />
              {waiting && (
                <NoticeLine tone="warn">
                  Still waiting — Vexa hasn't heard from Claude Code in this folder yet. Make sure you started it inside this folder.
                </NoticeLine>
              )}
            </>
          )}
        </div>
      )}

      {integrations.length > 0 && (
        <div data-testid="connected-projects" style={{ marginTop: 12 }}>
          <div class="g2a-step">Connected projects</div>
          {integrations.map((row) => (
            <div key={row.project_root} class="g2a-row" data-root={row.project_root}>
              <strong>{lastFolderName(row.project_root)}</strong> <span data-testid="integration-state">{integrationStateText(row.state)}</span>{" "}
              <span class="g2a-note" title={row.project_root}>
                {shortenPath(row.project_root)}
              </span>
              <div>
                {row.state !== "connected" && (
                  <AgentButton disabled={!canAct} onClick={() => void connect(row.project_root, row.preset)}>
                    UPDATE
                  </AgentButton>
                )}
                {confirming === row.project_root ? (
                  <>
                    <span class="g2a-note">Remove Vexa's hooks from this project?</span>{" "}
                    <AgentButton tone="danger" testId="disconnect-confirm" disabled={!canAct} onClick={() => void disconnect(row.project_root)}>
                      CONFIRM
                    </AgentButton>
                    <AgentButton onClick={() => setConfirming(null)}>CANCEL</AgentButton>
                  </>
                ) : (
                  <AgentButton tone="danger" testId="disconnect" disabled={!canAct} onClick={() => setConfirming(row.project_root)}>
                    DISCONNECT
                  </AgentButton>
                )}
              </div>
            </div>
          ))}
        </div>
      )}

      <div style={{ marginTop: 12 }}>
        <AgentButton testId="check-pipeline" disabled={!canAct} onClick={() => void checkPipeline()}>
          CHECK VEXA'S PIPELINE
        </AgentButton>
        <AgentButton testId="one-session" disabled={!canAct} onClick={() => void oneSession()}>
          JUST ONE SESSION?
        </AgentButton>
      </div>
      {pipeline && (
        <NoticeLine tone={pipeline.startsWith("Pipeline check failed") ? "warn" : "ok"} testId="pipeline-result">
          {pipeline}
        </NoticeLine>
      )}
      {sessionCommand && live === true && (
        <div>
          <CopyButton label="COPY SESSION COMMAND" text={() => sessionCommand} />
          <span class="g2a-note">Starts one Claude Code session that reports to Vexa, without changing your project.</span>
        </div>
      )}
    </GlassSection>
  );
}
