// A temporary git project folder named "my-site", by its real path, for the
// views that connect a coding agent to a project; `commit` gives it a first
// (empty) commit.
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, realpathSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export function gitProject({ commit = false } = {}) {
  const dir = join(mkdtempSync(join(tmpdir(), "vexa-project-")), "my-site");
  mkdirSync(dir);
  execFileSync("git", ["init", "-q", dir]);
  if (commit) execFileSync("git", ["-C", dir, "-c", "user.email=t@example.invalid", "-c", "user.name=T", "commit", "-q", "--allow-empty", "-m", "Start"]);
  return realpathSync(dir);
}
