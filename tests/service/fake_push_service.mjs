// The loopback push service for the C++ delivery test. It prints
// "READY <json>" with its origin and one subscription per answer status
// (the endpoint's path says which status it answers), then one JSON line
// per message it received: VAPID check, headers and the text http_ece
// decrypted with the subscriber's keys.
import { startPushService } from "../../web/tests/browser/support/push-service.mjs";

const push = await startPushService({ statusFor: (path) => Number(path.split("/")[2]) || 201 });
const subscriptions = {};
for (const status of [201, 404, 410, 500]) subscriptions[status] = push.subscribe(`s${status}`, `/push/${status}/`);
process.stdout.write(`READY ${JSON.stringify({ origin: push.origin, subscriptions })}\n`);
for (let seen = 0; ; seen++) {
  const all = await push.waitFor(seen + 1, 3600 * 1000);
  process.stdout.write(`${JSON.stringify(all[seen])}\n`);
}
