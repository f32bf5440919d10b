// A Web Push test send end to end: the real service encrypts and signs the
// test alert for a subscription the loopback push service holds the keys of
// (as a browser would), over https with a CA made for the run; the push
// service checks the VAPID token and decrypts the body with http_ece; the
// decrypted payload is handed to the real service worker through the
// DevTools protocol, as a browser's push client would, and the worker shows
// its notification.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { startLiveApp } from "./support/live-app.mjs";
import { startPushService } from "./support/push-service.mjs";
import { makeTestCertificates } from "./support/test-certificates.mjs";
import { until } from "./support/until.mjs";

const SEVERITIES = ["warning", "limit", "enforcement"];

describe("Web Push from the service to the service worker", () => {
  let certs;
  let push;
  let app;

  before(async () => {
    certs = makeTestCertificates();
    push = await startPushService({ tls: certs });
    app = await startLiveApp({ env: { VEXA_TLS_CA_FILE: certs.caFile } });
  });

  after(async () => {
    await app?.close();
    await push?.close();
    certs?.close();
  });

  // The registration id DevTools knows the page's worker by.
  async function workerRegistration(page) {
    const cdp = await page.context().newCDPSession(page);
    const ids = new Map();
    cdp.on("ServiceWorker.workerRegistrationUpdated", ({ registrations }) => {
      for (const r of registrations) if (!r.isDeleted) ids.set(r.scopeURL, r.registrationId);
    });
    await cdp.send("ServiceWorker.enable");
    const scope = await page.evaluate(async () => (await navigator.serviceWorker.ready).scope);
    await until(() => ids.has(scope), 5000, `DevTools to report the registration for ${scope}`);
    return { cdp, registrationId: ids.get(scope) };
  }

  test("a test push is decrypted by the push service and shown by the real service worker", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const subscription = push.subscribe("this-browser");
    const saved = await app.api("/notifications/web_push/subscribe", {
      method: "POST",
      body: { subscription, ua: "web-push browser test" },
    });
    assert.equal(saved.status, 200, await saved.text());
    const settingsSaved = await app.postSettings({
      warning_notifications: {
        master_enabled: true,
        web_push_enabled: true,
        channels: { web_push: { enabled: true, severities: SEVERITIES } },
      },
    });
    assert.equal(settingsSaved.status, 200, await settingsSaved.text());

    const status = await (await app.api("/notifications/status")).json();
    const vapidKey = (status.channels?.web_push ?? status.web_push).diagnostics.vapid_public_key;
    assert.match(vapidKey ?? "", /^[A-Za-z0-9_-]{87}$/, "the service offers a VAPID public key");

    const sent = await app.api("/notifications/test", { method: "POST", body: { mode: "live", channel: "web_push" } });
    assert.equal(sent.status, 200);
    const delivery = (await sent.json()).deliveries.web_push;
    assert.equal(delivery.ok, true, JSON.stringify(delivery));

    const [message] = await push.waitFor(1);
    assert.equal(message.method, "POST");
    assert.ok(message.vapid.ok, message.vapid.reason);
    assert.equal(message.vapid.k, vapidKey, "signed with the key pages subscribe with");
    assert.equal(message.vapid.aud, push.origin);
    assert.equal(message.headers.contentEncoding, "aes128gcm");
    assert.match(message.headers.ttl ?? "", /^\d+$/);
    assert.equal(message.decryptError, null);
    const alert = JSON.parse(message.plaintext);
    assert.equal(alert.schema, "vexa.alert");
    assert.equal(alert.version, 1);
    assert.match(alert.message, /\b\d{6}\b/, "the test carries its code");

    const { page, errors, close } = await app.openApp({ mode: "live" });
    try {
      await page.context().grantPermissions(["notifications"], { origin: app.server.origin });
      await page.evaluate(() => navigator.serviceWorker.register("/vexa-web-push-sw.js"));
      const { cdp, registrationId } = await workerRegistration(page);
      await cdp.send("ServiceWorker.deliverPushMessage", {
        origin: app.server.origin,
        registrationId,
        data: message.plaintext,
      });
      const shown = await page.waitForFunction(
        async () => {
          const list = await (await navigator.serviceWorker.ready).getNotifications();
          return list.length ? list.map((n) => ({ title: n.title, body: n.body, tag: n.tag })) : null;
        },
        null,
        { timeout: 10000, polling: 100 },
      );
      const [notification] = await shown.jsonValue();
      assert.equal(notification.title, alert.title);
      assert.equal(notification.body, alert.message.slice(0, 400));
      assert.equal(notification.tag, alert.event_key);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
});
