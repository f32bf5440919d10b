// The real vexa-backend on a free loopback port with a fresh data folder and
// a known local token, for browser tests. startBackend() resolves to
// { apiBase, token, close() }, or to { skip: reason } only when the binary was
// never built; a built backend that does not answer its health check rejects,
// so a broken backend fails its suites instead of skipping them. `files`
// ({ name: text }) are written into the data folder before the start
// (local-sources.json, say).
import { spawn } from "node:child_process";
import { randomBytes } from "node:crypto";
import { existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

export function backendBinary() {
  const webDir = resolve(dirname(fileURLToPath(import.meta.url)), "../../..");
  const buildDir = process.env.VEXA_BUILD_DIR ?? resolve(webDir, "../build/asan");
  return join(buildDir, "service", "vexa-backend");
}

function freePort() {
  return new Promise((done, fail) => {
    const probe = createServer();
    probe.once("error", fail);
    probe.listen(0, "127.0.0.1", () => {
      const { port } = probe.address();
      probe.close(() => done(port));
    });
  });
}

// Only the answer of the backend we started counts: another suite's, which
// took the same picked port first, names another pid.
async function healthy(apiBase, pid, deadline, gone) {
  while (Date.now() < deadline && !gone()) {
    try {
      const res = await fetch(`${apiBase}/health`);
      if (res.status === 200 && (await res.json())?.instance?.pid === pid) return true;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  return false;
}

// A port found free may be taken by another process before the backend binds
// it; the backend then exits saying so, and another free port is tried.
// `env` adds to the backend's environment (the base addresses of local fakes).
export async function startBackend({ timeoutMs = 15000, files = {}, env = {} } = {}) {
  const binary = backendBinary();
  if (!existsSync(binary)) return { skip: `no vexa-backend at ${binary} (build it or set VEXA_BUILD_DIR)` };
  for (let attempt = 1; ; attempt++) {
    const started = await startOnce(binary, timeoutMs, files, env);
    if (started.apiBase || !started.lostPort || attempt === 5) {
      if (started.apiBase) return started;
      throw new Error(started.error);
    }
  }
}

async function startOnce(binary, timeoutMs, files, extraEnv) {
  const port = await freePort();
  const dataDir = mkdtempSync(join(tmpdir(), "vexa-browser-backend-"));
  const token = randomBytes(32).toString("hex");
  for (const [name, text] of Object.entries(files)) writeFileSync(join(dataDir, name), text);
  const child = spawn(binary, ["--bind-host", "127.0.0.1", "--bind-port", String(port), "--db-path", join(dataDir, "vexa.db")], {
    env: {
      ...process.env,
      ...extraEnv,
      VEXA_LOCAL_TOKEN: token,
      VEXA_OWNER_PID: String(process.pid),
      VEXA_RUNTIME_DIR: dataDir,
      VEXA_DESKTOP_MODE: "1",
      ASAN_OPTIONS: process.env.ASAN_OPTIONS ?? "detect_leaks=0",
    },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  child.stdout.on("data", (d) => (output += d));
  child.stderr.on("data", (d) => (output += d));
  const exited = new Promise((done) => child.once("exit", done));
  const close = async () => {
    if (child.exitCode === null) child.kill("SIGTERM");
    await exited;
    rmSync(dataDir, { recursive: true, force: true });
  };
  const apiBase = `http://127.0.0.1:${port}`;
  if (!(await healthy(apiBase, child.pid, Date.now() + timeoutMs, () => child.exitCode !== null))) {
    await close();
    return {
      lostPort: output.includes("could not listen on the bind address"),
      error: `vexa-backend at ${binary} did not answer GET /health within ${timeoutMs} ms: ${output.trim().slice(-400)}`,
    };
  }
  return { apiBase, token, close };
}
