import { mkdtempSync, writeFileSync, mkdirSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { makeBuildIdentity } from "./identity-fields";
import { digestSources } from "./vite-plugin";

describe("build identity", () => {
  it("joins the commit and digest prefixes into the 23-character id", () => {
    const id = makeBuildIdentity("abcdef0123".padEnd(40, "9"), false, "0123456789ab".padEnd(64, "f"));
    expect(id.build_id).toBe("abcdef0123-0123456789ab");
    expect(Object.keys(id)).toEqual(["build_id", "commit", "dirty", "source_digest"]);
  });

  it("uses zero digits where git or the digest gave nothing usable", () => {
    expect(makeBuildIdentity("", true, "nope").build_id).toBe("0000000000-000000000000");
  });

  it("digests page sources but not tests or dependencies", () => {
    const root = mkdtempSync(join(tmpdir(), "vexa-digest-"));
    writeFileSync(join(root, "a.ts"), "export const a = 1;");
    const before = digestSources(root);
    mkdirSync(join(root, "node_modules"));
    writeFileSync(join(root, "node_modules", "x.js"), "x");
    writeFileSync(join(root, "a.test.ts"), "test");
    expect(digestSources(root)).toBe(before);
    writeFileSync(join(root, "a.ts"), "export const a = 2;");
    expect(digestSources(root)).not.toBe(before);
    expect(before).toMatch(/^[0-9a-f]{64}$/);
  });
});
