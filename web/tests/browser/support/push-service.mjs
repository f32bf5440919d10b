// A Web Push service on loopback for tests, standing in for the browser
// vendors' push services: it hands out subscriptions whose keys it holds
// (as a browser does), checks each message's VAPID token with node's own
// crypto and decrypts the body with http_ece, an implementation the service
// shares no code with.
//
//   const push = await startPushService({ statusFor: (path) => 201, tls: { key, cert } });
//   const sub = push.subscribe("phone");   // { endpoint, keys: { p256dh, auth } }
//   const [message] = await push.waitFor(1);
//   message.plaintext, message.vapid.ok, message.headers.ttl
//   await push.close();
import crypto from "node:crypto";
import http from "node:http";
import https from "node:https";
import ece from "http_ece";

const DAY_SECONDS = 24 * 3600;

// The public key of an uncompressed P-256 point, for node's verifier.
function publicKeyOf(raw) {
  if (raw.length !== 65 || raw[0] !== 4) throw new Error("not an uncompressed P-256 point");
  return crypto.createPublicKey({
    key: {
      kty: "EC",
      crv: "P-256",
      x: raw.subarray(1, 33).toString("base64url"),
      y: raw.subarray(33).toString("base64url"),
    },
    format: "jwk",
  });
}

// Checks "vapid t=<jwt>, k=<key>" for this origin: ES256 signature by k,
// aud equal to the origin, exp in the future and at most 24 h ahead, a sub.
export function verifyVapid(authorization, origin, nowSeconds = Math.floor(Date.now() / 1000)) {
  const match = /^vapid t=([^,\s]+),\s*k=([A-Za-z0-9_-]+)$/.exec(authorization ?? "");
  if (!match) return { ok: false, reason: "no vapid authorization" };
  const [, token, k] = match;
  const parts = token.split(".");
  if (parts.length !== 3) return { ok: false, reason: "token is not a JWT" };
  let header;
  let claims;
  try {
    header = JSON.parse(Buffer.from(parts[0], "base64url").toString());
    claims = JSON.parse(Buffer.from(parts[1], "base64url").toString());
  } catch {
    return { ok: false, reason: "token parts are not JSON" };
  }
  if (header.alg !== "ES256") return { ok: false, reason: "alg is not ES256" };
  let signed = false;
  try {
    signed = crypto.verify(
      "sha256",
      Buffer.from(`${parts[0]}.${parts[1]}`),
      { key: publicKeyOf(Buffer.from(k, "base64url")), dsaEncoding: "ieee-p1363" },
      Buffer.from(parts[2], "base64url"),
    );
  } catch {
    signed = false;
  }
  const result = { ok: false, k, aud: claims.aud, sub: claims.sub, exp: claims.exp };
  if (!signed) return { ...result, reason: "signature does not verify with k" };
  if (claims.aud !== origin) return { ...result, reason: `aud ${claims.aud} is not ${origin}` };
  if (typeof claims.exp !== "number" || claims.exp <= nowSeconds || claims.exp > nowSeconds + DAY_SECONDS)
    return { ...result, reason: "exp is not within the next 24 hours" };
  if (typeof claims.sub !== "string" || !/^(mailto:|https:)/.test(claims.sub)) return { ...result, reason: "sub is not a mailto: or https: contact" };
  return { ...result, ok: true };
}

// statusFor(path) chooses the answer to each message (201 by default);
// with tls ({key, cert}, see test-certificates.mjs) it speaks https, as real
// push services do.
export async function startPushService({ statusFor = () => 201, tls = null } = {}) {
  const subscribers = new Map(); // name -> { ecdh, auth }
  const received = [];
  const waiters = [];

  const handle = (req, res) => {
    const chunks = [];
    req.on("data", (c) => chunks.push(c));
    req.on("end", () => {
      const body = Buffer.concat(chunks);
      const name = decodeURIComponent(req.url.split("/").pop() ?? "");
      const subscriber = subscribers.get(name);
      const status = statusFor(req.url);
      const message = {
        method: req.method,
        path: req.url,
        status,
        headers: {
          ttl: req.headers.ttl,
          contentEncoding: req.headers["content-encoding"],
          contentType: req.headers["content-type"],
          urgency: req.headers.urgency,
        },
        bodyBytes: body.length,
        vapid: verifyVapid(req.headers.authorization, origin),
        plaintext: null,
        decryptError: null,
      };
      if (!subscriber) {
        message.decryptError = `no subscriber ${name}`;
      } else {
        try {
          message.plaintext = ece.decrypt(body, { version: "aes128gcm", privateKey: subscriber.ecdh, authSecret: subscriber.auth }).toString("utf8");
        } catch (error) {
          message.decryptError = String(error?.message ?? error);
        }
      }
      received.push(message);
      for (const w of waiters.splice(0)) w();
      res.writeHead(status, { "Content-Type": "text/plain" });
      res.end(status < 300 ? "" : "refused");
    });
  };
  const server = tls ? https.createServer({ key: tls.key, cert: tls.cert }, handle) : http.createServer(handle);
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  const origin = `${tls ? "https" : "http"}://127.0.0.1:${port}`;

  return {
    port,
    origin,
    received,
    // A subscription as PushSubscription.toJSON() gives it. The path's
    // prefix is free for statusFor: subscribe("a", "/push/410/").
    subscribe(name, prefix = "/push/") {
      const ecdh = crypto.createECDH("prime256v1");
      ecdh.generateKeys();
      const auth = crypto.randomBytes(16);
      subscribers.set(name, { ecdh, auth });
      return {
        endpoint: `${origin}${prefix}${encodeURIComponent(name)}`,
        keys: { p256dh: ecdh.getPublicKey().toString("base64url"), auth: auth.toString("base64url") },
      };
    },
    async waitFor(count, timeoutMs = 10000) {
      const deadline = Date.now() + timeoutMs;
      while (received.length < count) {
        const left = deadline - Date.now();
        if (left <= 0) throw new Error(`push service got ${received.length} of ${count} messages`);
        await new Promise((resolve) => {
          const timer = setTimeout(resolve, left);
          waiters.push(() => {
            clearTimeout(timer);
            resolve();
          });
        });
      }
      return received.slice(0, count);
    },
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections?.();
        server.close(() => resolve());
      }),
  };
}
