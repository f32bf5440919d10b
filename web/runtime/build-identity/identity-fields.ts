// The build identity's forms: a 40-digit commit, a 64-digit source digest and
// the 23-character id made of their prefixes. Shared by the build plugin and
// its tests; imports nothing from the page side.
import type { BuildIdentity } from "./build-identity.ts";

const HEX40 = /^[0-9a-f]{40}$/;
const HEX64 = /^[0-9a-f]{64}$/;

export function makeBuildIdentity(commit: string, dirty: boolean, sourceDigest: string): BuildIdentity {
  const c = HEX40.test(commit) ? commit : "0".repeat(40);
  const d = HEX64.test(sourceDigest) ? sourceDigest : "0".repeat(64);
  return { build_id: `${c.slice(0, 10)}-${d.slice(0, 12)}`, commit: c, dirty, source_digest: d };
}
