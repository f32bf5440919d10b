// Polls `check` every 100 ms until it answers something truthy (which is
// returned) or the time is up (the test fails, naming what it waited for).
import assert from "node:assert/strict";

export async function until(check, timeoutMs, what) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    const value = await check();
    if (value) return value;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.fail(`timed out waiting for ${what}`);
}
