// The browser suites' backend harness: it skips only when the backend was
// never built; a built backend that does not answer /health fails.
import assert from "node:assert/strict";
import { chmodSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, describe, test } from "node:test";
import { startBackend } from "./support/backend.mjs";

describe("backend harness", () => {
  const saved = process.env.VEXA_BUILD_DIR;
  const dir = mkdtempSync(join(tmpdir(), "vexa-harness-"));
  after(() => {
    if (saved === undefined) delete process.env.VEXA_BUILD_DIR;
    else process.env.VEXA_BUILD_DIR = saved;
    rmSync(dir, { recursive: true, force: true });
  });

  test("skips when no backend was built", async () => {
    process.env.VEXA_BUILD_DIR = join(dir, "never-built");
    const backend = await startBackend();
    assert.match(backend.skip, /^no vexa-backend at /);
  });

  test("fails when the built backend never answers its health check", async () => {
    const build = join(dir, "broken");
    mkdirSync(join(build, "service"), { recursive: true });
    const binary = join(build, "service", "vexa-backend");
    writeFileSync(binary, "#!/bin/sh\necho 'broken start' >&2\nexec sleep 30\n");
    chmodSync(binary, 0o755);
    process.env.VEXA_BUILD_DIR = build;
    await assert.rejects(startBackend({ timeoutMs: 400 }), /did not answer GET \/health within 400 ms: broken start/);
  });
});
