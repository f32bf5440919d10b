// The coding agents' own command-line programs against the monitor,
// offline: the Claude Code CLI in -p mode (its hooks reach the agent
// activity store, its calls are metered) and in a pseudo-terminal (its
// status line records the usage windows the agent usage answer shows), and
// the Codex CLI (metered, its rollout files feed the usage answer). Both are
// the published npm packages pinned in package.json, each run in a HOME of
// its own with its base URL at the capture proxy of the real vexa-backend,
// which forwards to a local fake speaking the Messages and Responses wire
// formats with the rate-limit headers each CLI reads. Nothing may leave the
// machine: every base URL is a loopback one, the CLIs' update checks and
// telemetry are off, and an HTTPS proxy on a closed loopback port catches
// anything else they might try.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { backendBinary, startBackend } from "../browser/support/backend.mjs";
import { gitProject } from "../browser/support/git-project.mjs";
import { until } from "../browser/support/until.mjs";
import { backendApi } from "./support/backend-api.mjs";
import { anthropicStream, responsesStream, sendEvents, sendJson, startFakeUpstream } from "./support/fake-upstream.mjs";

const require = createRequire(import.meta.url);
const CLAUDE = join(dirname(require.resolve("@anthropic-ai/claude-code/package.json")), "bin", "claude.exe");
const CODEX = join(dirname(require.resolve("@openai/codex/package.json")), "bin", "codex.js");

const skip = existsSync(backendBinary()) ? false : `no vexa-backend at ${backendBinary()}`;
if (skip) console.log(`# agent CLI tests skipped: ${skip}`);

// The terminal's control sequences, left out when its screen is quoted.
const TERMINAL_CODES = new RegExp(`${String.fromCharCode(27)}\\[[0-9;?]*[a-zA-Z]`, "g");
const NOW = Math.floor(Date.now() / 1000);
// What the fake's answers say about the plans' windows.
const CLAUDE_WINDOWS = { five_hour: { percent: 42, reset: NOW + 3600 }, seven_day: { percent: 18, reset: NOW + 3 * 86400 } };
const CODEX_WINDOWS = { primary: { percent: 37.5, minutes: 300, reset: NOW + 1800 }, secondary: { percent: 12, minutes: 10080, reset: NOW + 4 * 86400 } };
const CLAUDE_TOKENS = { input: 100000, output: 2000 };

// The headers Anthropic's answers carry for a plan's unified limits, and the
// ones Codex records from OpenAI's.
const anthropicLimitHeaders = () => ({
  "anthropic-ratelimit-unified-status": "allowed",
  "anthropic-ratelimit-unified-5h-utilization": String(CLAUDE_WINDOWS.five_hour.percent / 100),
  "anthropic-ratelimit-unified-5h-reset": String(CLAUDE_WINDOWS.five_hour.reset),
  "anthropic-ratelimit-unified-7d-utilization": String(CLAUDE_WINDOWS.seven_day.percent / 100),
  "anthropic-ratelimit-unified-7d-reset": String(CLAUDE_WINDOWS.seven_day.reset),
});
const codexLimitHeaders = () =>
  Object.fromEntries(
    Object.entries(CODEX_WINDOWS).flatMap(([name, w]) => [
      [`x-codex-${name}-used-percent`, String(w.percent)],
      [`x-codex-${name}-window-minutes`, String(w.minutes)],
      [`x-codex-${name}-reset-at`, String(w.reset)],
    ]),
  );

function answerAsProviders(req, res, body) {
  const path = req.url.split("?")[0];
  if (path === "/v1/messages") {
    const model = body.model ?? "claude-sonnet-4-5";
    if (body.stream) return sendEvents(res, anthropicStream(3, { model, ...CLAUDE_TOKENS }), { headers: anthropicLimitHeaders() });
    const message = {
      id: "msg_fake",
      type: "message",
      role: "assistant",
      model,
      content: [{ type: "text", text: "ok" }],
      stop_reason: "end_turn",
      usage: { input_tokens: 10, output_tokens: 2 },
    };
    return sendJson(res, 200, JSON.stringify(message), anthropicLimitHeaders());
  }
  if (path === "/v1/responses") return sendEvents(res, responsesStream("hi from the fake", { model: body.model }), { headers: codexLimitHeaders() });
  sendJson(res, 404, '{"type":"error","error":{"type":"not_found_error","message":"not served by the fake"}}');
}

// What every CLI run gets: its own HOME, no update checks or telemetry, and
// a proxy that goes nowhere for anything that is not loopback.
function offlineEnv(home, extra) {
  return {
    PATH: process.env.PATH,
    HOME: home,
    TERM: "xterm-256color",
    LANG: "C.UTF-8",
    HTTPS_PROXY: "http://127.0.0.1:9",
    HTTP_PROXY: "http://127.0.0.1:9",
    NO_PROXY: "127.0.0.1,localhost",
    DISABLE_AUTOUPDATER: "1",
    DISABLE_TELEMETRY: "1",
    DISABLE_ERROR_REPORTING: "1",
    CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC: "1",
    ...extra,
  };
}

// Runs a program to its end (bounded); answers its exit code and output.
function run(argv, { cwd, env, timeoutMs = 90000 }) {
  return new Promise((done, fail) => {
    const child = spawn(argv[0], argv.slice(1), { cwd, env, stdio: ["ignore", "pipe", "pipe"] });
    let stdout = "";
    let stderr = "";
    child.stdout.on("data", (d) => (stdout += d));
    child.stderr.on("data", (d) => (stderr += d));
    const timer = setTimeout(() => {
      child.kill("SIGKILL");
      fail(new Error(`${argv[0]} did not finish within ${timeoutMs} ms: ${stderr.slice(-400)}`));
    }, timeoutMs);
    child.on("exit", (code) => {
      clearTimeout(timer);
      done({ code, stdout, stderr });
    });
  });
}

// An unsigned token for an LLM gateway audience: with it and a base URL of
// its own, Claude Code reads the plan's unified rate-limit headers as a
// subscriber's session does (its status line then carries rate_limits).
function gatewayToken() {
  const part = (o) => Buffer.from(JSON.stringify(o)).toString("base64url");
  return `${part({ alg: "none", typ: "JWT" })}.${part({ aud: "claude-gateway", exp: NOW + 86400 })}.unsigned`;
}

async function startRig() {
  const fake = await startFakeUpstream();
  fake.answer(answerAsProviders);
  const claudeHome = mkdtempSync(join(tmpdir(), "vexa-claude-home-"));
  const codexHome = mkdtempSync(join(tmpdir(), "vexa-codex-home-"));
  const sources = {
    proxy_upstreams: { openai: `${fake.base}/v1`, anthropic: fake.base },
    agent_usage: {
      codex_sessions_dir: join(codexHome, ".codex", "sessions"),
      claude_code_usage_file: join(claudeHome, ".claude", "vexa-usage.jsonl"),
    },
  };
  // The service's user is Claude Code's: it looks for their own statusLine there.
  const backend = await startBackend({ files: { "local-sources.json": JSON.stringify(sources) }, env: { HOME: claudeHome } });
  if (backend.skip) {
    await fake.close();
    throw new Error(backend.skip);
  }
  const api = backendApi(backend, { "X-Vexa-Mode": "live" });
  return {
    fake,
    backend,
    api,
    claudeHome,
    codexHome,
    // The proxied rows of one provider, oldest first.
    async rows(provider) {
      const recent = await api("/replay/recent?count=50");
      return recent.entries.filter((e) => e.provider === provider).reverse();
    },
    async close() {
      await backend.close();
      await fake.close();
      rmSync(claudeHome, { recursive: true, force: true });
      rmSync(codexHome, { recursive: true, force: true });
    },
  };
}

// Connects Claude Code to a fresh git project the way Give to Agent does.
async function connectedProject(rig) {
  const project = gitProject();
  const answer = await rig.api("/agent-activity/integrations", {
    method: "POST",
    body: JSON.stringify({ provider: "claude_code", project_path: project, preset: "recommended" }),
  });
  assert.equal(answer.status_line.state, "added", JSON.stringify(answer));
  return project;
}

describe("the Claude Code and Codex CLIs feed the monitor", { skip, timeout: 300000 }, () => {
  let rig;
  before(async () => (rig = await startRig()));
  after(async () => rig?.close());

  test("Claude Code in -p mode: every hook reaches the store under its session, its call is metered at its own cost", async () => {
    const project = await connectedProject(rig);
    const result = await run([CLAUDE, "-p", "say hi", "--output-format", "json"], {
      cwd: project,
      env: offlineEnv(rig.claudeHome, { ANTHROPIC_BASE_URL: `${rig.backend.apiBase}/proxy/anthropic`, ANTHROPIC_API_KEY: "sk-ant-test-caller" }),
    });
    assert.equal(result.code, 0, result.stderr);
    const own = JSON.parse(result.stdout);
    assert.equal(own.is_error, false, result.stdout);
    assert.equal(own.result, "w0 w1 w2 ");

    const overview = await until(
      async () => {
        const o = await rig.api("/agent-activity/overview");
        const item = o.items.find((i) => i.session.session_id === own.session_id);
        return item?.session.ended_at ? item : null;
      },
      10000,
      "the session's hooks in the overview",
    );
    assert.equal(overview.project.root, project);
    assert.equal(overview.provider, "claude_code");
    const details = await rig.api(`/agent-activity/sessions/claude_code/${encodeURIComponent(own.session_id)}`);
    const kinds = details.timeline.map((t) => t.kind);
    for (const kind of ["session_start", "turn_start", "turn_end", "session_end"]) assert.ok(kinds.includes(kind), `${kind} in ${kinds}`);
    // The Stop payload says the effort the turn ran with (this CLI's SessionStart names no model in -p mode).
    assert.equal(typeof overview.effort_observed, "string", JSON.stringify(overview));
    assert.ok(details.handoff_markdown.includes(`- Effort (hook): ${overview.effort_observed}\n`), details.handoff_markdown);

    const rows = await until(
      async () => {
        const r = await rig.rows("anthropic");
        return r.length > 0 ? r : null;
      },
      10000,
      "the proxied Claude Code call",
    );
    const streamed = rows.filter((r) => r.tokens_in === CLAUDE_TOKENS.input);
    assert.equal(streamed.length, 1, JSON.stringify(rows));
    assert.equal(streamed[0].status, 200);
    assert.equal(streamed[0].outcome, "complete");
    assert.equal(streamed[0].tokens_out, CLAUDE_TOKENS.output);
    const metered = rows.reduce((sum, r) => sum + (r.cost ?? 0), 0);
    assert.ok(Math.abs(metered - own.total_cost_usd) < 0.005, `metered ${metered}, Claude Code says ${own.total_cost_usd}`);
  });

  test("Claude Code in a terminal: its status line records the windows the fake's headers carried", async () => {
    const project = await connectedProject(rig);
    // A first run in this HOME: onboarding done and the folder trusted, as a user would have it.
    const state = join(rig.claudeHome, ".claude.json");
    const known = existsSync(state) ? JSON.parse(readFileSync(state, "utf8")) : {};
    writeFileSync(
      state,
      JSON.stringify({
        ...known,
        hasCompletedOnboarding: true,
        theme: "dark",
        projects: { ...(known.projects ?? {}), [project]: { hasTrustDialogAccepted: true } },
      }),
    );
    mkdirSync(join(rig.claudeHome, ".claude"), { recursive: true });

    // node has no terminal of its own to give: script(1) runs the CLI in a pseudo-terminal.
    const command = `stty cols 120 rows 40; exec '${CLAUDE}' 'say hi'`;
    const child = spawn("script", ["-qfec", command, "/dev/null"], {
      cwd: project,
      env: offlineEnv(rig.claudeHome, { ANTHROPIC_BASE_URL: `${rig.backend.apiBase}/proxy/anthropic`, ANTHROPIC_AUTH_TOKEN: gatewayToken() }),
      stdio: ["pipe", "pipe", "pipe"],
    });
    let screen = "";
    child.stdout.on("data", (d) => (screen += d));
    const exited = new Promise((done) => child.once("exit", done));
    try {
      const usage = await until(
        async () => {
          const u = (await rig.api("/agents/usage")).claude_code;
          return u.status === "ok" && u.five_hour?.used_percent === CLAUDE_WINDOWS.five_hour.percent ? u : null;
        },
        60000,
        "Claude Code's windows in GET /agents/usage",
      ).catch((e) => assert.fail(`${e.message}; the terminal showed: ${screen.replace(TERMINAL_CODES, "").slice(-600)}`));
      assert.equal(usage.source_class, "claude_statusline_push");
      assert.equal(usage.source_file, join(rig.claudeHome, ".claude", "vexa-usage.jsonl"));
      assert.deepEqual(
        { five: [usage.five_hour.used_percent, usage.five_hour.resets_at], seven: [usage.seven_day.used_percent, usage.seven_day.resets_at] },
        {
          five: [CLAUDE_WINDOWS.five_hour.percent, CLAUDE_WINDOWS.five_hour.reset],
          seven: [CLAUDE_WINDOWS.seven_day.percent, CLAUDE_WINDOWS.seven_day.reset],
        },
      );
      assert.equal(usage.five_hour.window_minutes, 300);
      assert.equal(usage.seven_day.window_minutes, 10080);
      await until(() => screen.includes("5h 42% · 7d 18%"), 20000, "the status line drawn in the terminal");
    } finally {
      child.kill("SIGTERM");
      await exited;
    }
  });

  test("Codex: its call is metered and its rollout file feeds the codex usage entry", async () => {
    const codexDir = join(rig.codexHome, ".codex");
    mkdirSync(codexDir, { recursive: true });
    writeFileSync(
      join(codexDir, "config.toml"),
      [
        'model = "gpt-5.5"',
        'model_provider = "vexa"',
        "check_for_update_on_startup = false",
        "[analytics]",
        "enabled = false",
        "[model_providers.vexa]",
        'name = "Vexa capture proxy"',
        `base_url = "${rig.backend.apiBase}/proxy/openai/v1"`,
        'env_key = "VEXA_TEST_OPENAI_KEY"',
        'wire_api = "responses"',
        "",
      ].join("\n"),
    );
    const workdir = mkdtempSync(join(tmpdir(), "vexa-codex-work-"));
    const result = await run([process.execPath, CODEX, "exec", "--skip-git-repo-check", "say hi"], {
      cwd: workdir,
      env: offlineEnv(rig.codexHome, { CODEX_HOME: codexDir, VEXA_TEST_OPENAI_KEY: "sk-test-caller" }),
    });
    rmSync(workdir, { recursive: true, force: true });
    assert.equal(result.code, 0, result.stderr);
    assert.match(result.stdout, /hi from the fake/);

    const rows = await until(
      async () => {
        const r = await rig.rows("openai");
        return r.length > 0 ? r : null;
      },
      10000,
      "the proxied Codex call",
    );
    assert.equal(rows.length, 1, JSON.stringify(rows));
    assert.equal(rows[0].status, 200);
    assert.equal(rows[0].outcome, "complete");
    assert.equal(rows[0].model, "gpt-5.5");
    assert.equal(rows[0].tokens_in, 1200);
    assert.equal(rows[0].tokens_out, 8);

    const usage = await until(
      async () => {
        const u = (await rig.api("/agents/usage")).codex;
        return u.status === "ok" ? u : null;
      },
      10000,
      "the codex entry of GET /agents/usage",
    );
    assert.equal(usage.source_class, "codex_rollout_jsonl");
    assert.ok(usage.source_file.startsWith(join(codexDir, "sessions")), usage.source_file);
    for (const [name, w] of Object.entries(CODEX_WINDOWS)) {
      assert.equal(usage[name].used_percent, w.percent, name);
      assert.equal(usage[name].window_minutes, w.minutes, name);
      assert.equal(usage[name].resets_at, w.reset, name);
    }
  });
});
