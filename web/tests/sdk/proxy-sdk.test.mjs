// The capture proxy as the providers' own SDKs see it: the official openai,
// @anthropic-ai/sdk and @google/genai packages, unchanged but for their base
// URL, against the real vexa-backend and a fake upstream that speaks each
// wire format. Each case runs the same call directly against the fake and
// through the proxy and expects the SDK to see the same thing both ways:
// the provider's error with its body and headers, a stream cut off as a
// failure, an error event as a thrown error. Each proxied call leaves a row
// that says how it ended, counted in the statistics and the terminal feed.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import OpenAI from "openai";
import Anthropic from "@anthropic-ai/sdk";
import { GoogleGenAI } from "@google/genai";
import { backendBinary, startBackend } from "../browser/support/backend.mjs";
import { backendApi } from "./support/backend-api.mjs";
import {
  anthropicErrorEvent,
  anthropicStream,
  googleStream,
  openaiStream,
  sendCutJson,
  sendEvents,
  sendJson,
  startFakeUpstream,
} from "./support/fake-upstream.mjs";

const KEY = "sk-test-caller-key";
const skip = existsSync(backendBinary()) ? false : `no vexa-backend at ${backendBinary()}`;
if (skip) console.log(`# proxy SDK tests skipped: ${skip}`);

// A backend whose proxy forwards to a fresh fake upstream, and the clients
// of both paths. A built backend that does not start fails the suite.
async function startRig() {
  const fake = await startFakeUpstream();
  const sources = { proxy_upstreams: { openai: `${fake.base}/v1`, anthropic: fake.base, google: fake.base } };
  const backend = await startBackend({ files: { "local-sources.json": JSON.stringify(sources) } });
  if (backend.skip) {
    await fake.close();
    throw new Error(backend.skip);
  }
  const api = backendApi(backend);
  let stored = 0;
  const rig = {
    fake,
    backend,
    api,
    base: (via) =>
      via === "direct"
        ? { openai: `${fake.base}/v1`, anthropic: fake.base, google: fake.base }
        : { openai: `${backend.apiBase}/proxy/openai/v1`, anthropic: `${backend.apiBase}/proxy/anthropic`, google: `${backend.apiBase}/proxy/google` },
    // Clients that never retry unless a test asks, so each call is one exchange.
    openai: (via, options = {}) => new OpenAI({ apiKey: KEY, baseURL: rig.base(via).openai, maxRetries: 0, ...options }),
    anthropic: (via, options = {}) => new Anthropic({ apiKey: KEY, baseURL: rig.base(via).anthropic, maxRetries: 0, ...options }),
    google: (via) => new GoogleGenAI({ apiKey: KEY, httpOptions: { baseUrl: rig.base(via).google } }),
    // A proxied call's row is stored as its answer ends, which a client may
    // see a moment before: wait (bounded) for the next row and return it.
    async nextRow() {
      const deadline = Date.now() + 10000;
      while ((await api("/stats?source=live")).total_requests <= stored) {
        assert.ok(Date.now() < deadline, `no row stored after ${stored}`);
        await new Promise((done) => setTimeout(done, 10));
      }
      stored += 1;
      return (await api("/replay/recent?count=1")).entries[0];
    },
    async feedEventOf(row) {
      const events = await api("/terminal/recent?count=80&mode=live");
      return events.filter((e) => e.class === "api_call" && e.meta.provider === row.provider).at(-1);
    },
    async setSettings(changes) {
      const current = await api("/settings");
      await api("/settings", { method: "POST", body: JSON.stringify({ ...changes, expected_limits_revision: current.limits_revision }) });
    },
    async close() {
      await backend.close();
      await fake.close();
    },
  };
  return rig;
}

// Runs fn against the fake directly and through the proxy; returns both results.
async function bothWays(fn) {
  return { direct: await fn("direct"), proxy: await fn("proxy") };
}

// What a thrown SDK error shows its caller (its message names the request
// path, which differs by the proxy's prefix).
function seen(error) {
  return {
    name: error?.constructor?.name,
    status: error?.status,
    code: error?.code,
    type: error?.type,
    message: error?.message?.replace(/\/proxy\/(openai|anthropic|google)\//, "/"),
  };
}

async function failure(promise) {
  try {
    await promise;
  } catch (error) {
    return error;
  }
  assert.fail("the call did not fail");
}

const chat = { model: "gpt-4o", messages: [{ role: "user", content: "hello" }] };
const message = { model: "claude-sonnet-4-5", max_tokens: 64, messages: [{ role: "user", content: "hi" }] };

describe("upstream errors reach the SDK byte for byte", { skip }, () => {
  let rig;
  before(async () => (rig = await startRig()));
  after(async () => rig?.close());

  const cases = [
    {
      name: "OpenAI 400 context_length_exceeded",
      status: 400,
      headers: { "x-request-id": "req_fake_400" },
      body: '{\n  "error": {\n    "message": "This model\'s maximum context length is 128000 tokens.",\n    "type": "invalid_request_error",\n    "param": "messages",\n    "code": "context_length_exceeded"\n  }\n}\n',
      path: "/proxy/openai/v1/chat/completions",
      call: (via) => rig.openai(via).chat.completions.create(chat),
      expect: { name: "BadRequestError", status: 400, code: "context_length_exceeded", type: "invalid_request_error" },
    },
    {
      name: "OpenAI 401 invalid_api_key",
      status: 401,
      headers: { "x-request-id": "req_fake_401" },
      body: '{"error":{"message":"Incorrect API key provided.","type":"invalid_request_error","param":null,"code":"invalid_api_key"}}',
      path: "/proxy/openai/v1/chat/completions",
      call: (via) => rig.openai(via).chat.completions.create(chat),
      expect: { name: "AuthenticationError", status: 401, code: "invalid_api_key" },
    },
    {
      name: "OpenAI 429 with the provider's retry hint",
      status: 429,
      headers: { "retry-after": "7", "x-ratelimit-remaining-requests": "0" },
      body: '{"error":{"message":"Rate limit reached for gpt-4o.","type":"requests","param":null,"code":"rate_limit_exceeded"}}',
      path: "/proxy/openai/v1/chat/completions",
      call: (via) => rig.openai(via).chat.completions.create(chat),
      expect: { name: "RateLimitError", status: 429, code: "rate_limit_exceeded" },
    },
    {
      name: "OpenAI 500",
      status: 500,
      headers: {},
      body: '{"error":{"message":"The server had an error while processing your request.","type":"server_error","param":null,"code":null}}',
      path: "/proxy/openai/v1/chat/completions",
      call: (via) => rig.openai(via).chat.completions.create(chat),
      expect: { name: "InternalServerError", status: 500, type: "server_error" },
    },
    {
      name: "Anthropic 404 not_found_error",
      status: 404,
      headers: { "request-id": "req_fake_404" },
      body: '{"type":"error","error":{"type":"not_found_error","message":"model: claude-nope"},"request_id":"req_fake_404"}',
      path: "/proxy/anthropic/v1/messages",
      call: (via) => rig.anthropic(via).messages.create(message),
      expect: { name: "NotFoundError", status: 404, type: "not_found_error" },
    },
    {
      name: "Anthropic 529 overloaded_error",
      status: 529,
      headers: { "request-id": "req_fake_529", "x-should-retry": "true" },
      body: '{"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}}',
      path: "/proxy/anthropic/v1/messages",
      call: (via) => rig.anthropic(via).messages.create(message),
      expect: { status: 529, type: "overloaded_error" },
    },
    {
      name: "Google 400 INVALID_ARGUMENT",
      status: 400,
      headers: {},
      body: '{\n  "error": {\n    "code": 400,\n    "message": "API key not valid. Please pass a valid API key.",\n    "status": "INVALID_ARGUMENT"\n  }\n}\n',
      path: "/proxy/google/v1beta/models/gemini-2.5-flash:generateContent",
      call: (via) => rig.google(via).models.generateContent({ model: "gemini-2.5-flash", contents: "hi" }),
      expect: { name: "ApiError", status: 400 },
    },
  ];

  for (const c of cases) {
    test(c.name, async () => {
      rig.fake.answer((req, res) => sendJson(res, c.status, c.body, c.headers));
      const errors = await bothWays(async (via) => seen(await failure(c.call(via))));
      for (const [field, value] of Object.entries(c.expect)) assert.equal(errors.proxy[field], value, field);
      assert.deepEqual(errors.proxy, errors.direct);

      // The bytes and the provider's own headers, as a plain client sees them.
      const upstream = rig.fake.seen.at(-1);
      const res = await fetch(`${rig.backend.apiBase}${c.path}`, {
        method: "POST",
        headers: { "content-type": "application/json", authorization: `Bearer ${KEY}`, "x-api-key": KEY, "x-goog-api-key": KEY },
        body: JSON.stringify(upstream.body),
      });
      assert.equal(res.status, c.status);
      assert.equal(await res.text(), c.body);
      assert.equal(res.headers.get("content-type"), "application/json");
      for (const [name, value] of Object.entries(c.headers)) assert.equal(res.headers.get(name), value, name);

      // Each proxied call is a row with the provider's status; an error answer is complete.
      for (let i = 0; i < 2; i++) {
        const row = await rig.nextRow();
        assert.equal(row.status, c.status);
        assert.equal(row.outcome, "complete");
      }
    });
  }
});

describe("a stream the upstream cuts is cut for the SDK, and recorded so", { skip }, () => {
  let rig;
  before(async () => (rig = await startRig()));
  after(async () => rig?.close());

  // Reads a stream to its end or failure: the pieces seen and the error.
  async function drain(stream, text) {
    const pieces = [];
    try {
      for await (const piece of await stream) pieces.push(text(piece));
      return { pieces, error: null };
    } catch (error) {
      return { pieces, error: error?.constructor?.name ?? String(error) };
    }
  }

  const openaiText = (c) => c.choices?.[0]?.delta?.content ?? "";
  const cases = [
    {
      name: "OpenAI chat stream dropped after 3 of 10 chunks",
      events: () => openaiStream(10),
      cutAfter: 3,
      call: (via) => drain(rig.openai(via).chat.completions.create({ ...chat, stream: true, stream_options: { include_usage: true } }), openaiText),
      pieces: 3,
      provider: "openai",
    },
    {
      name: "Anthropic message stream dropped after its fourth event",
      events: () => anthropicStream(10),
      cutAfter: 4,
      call: (via) => drain(rig.anthropic(via).messages.create({ ...message, stream: true }), (e) => e.type),
      pieces: 4,
      provider: "anthropic",
    },
    {
      name: "Gemini stream dropped after 2 chunks",
      events: () => googleStream(6),
      cutAfter: 2,
      call: (via) => drain(rig.google(via).models.generateContentStream({ model: "gemini-2.5-flash", contents: "hi" }), (c) => c.text),
      pieces: 2,
      provider: "google",
    },
  ];

  for (const c of cases) {
    test(c.name, async () => {
      rig.fake.answer((req, res) => sendEvents(res, c.events(), { cutAfter: c.cutAfter }));
      const runs = await bothWays(c.call);
      assert.ok(runs.direct.error, "the SDK throws on a cut stream from the provider itself");
      assert.equal(runs.proxy.pieces.length, c.pieces);
      assert.deepEqual(runs.proxy, runs.direct);

      const row = await rig.nextRow();
      assert.equal(row.provider, c.provider);
      assert.equal(row.status, 200);
      assert.equal(row.outcome, "upstream_cut");
      assert.equal(row.cost_partial, true);
      const event = await rig.feedEventOf(row);
      assert.equal(event.level, "WARN");
      assert.equal(event.meta.outcome, "upstream_cut");
    });
  }

  test("a JSON answer that stops short of its length fails the SDK call", async () => {
    const body = JSON.stringify({
      id: "chatcmpl-fake",
      object: "chat.completion",
      created: 1,
      model: "gpt-4o",
      choices: [{ index: 0, message: { role: "assistant", content: "a long answer" }, finish_reason: "stop" }],
      usage: { prompt_tokens: 10, completion_tokens: 20, total_tokens: 30 },
    });
    rig.fake.answer((req, res) => sendCutJson(res, body, 40));
    const errors = await bothWays(async (via) => seen(await failure(rig.openai(via).chat.completions.create(chat))).name);
    assert.ok(errors.direct);
    assert.equal(errors.proxy, errors.direct);
    const row = await rig.nextRow();
    assert.equal(row.outcome, "upstream_cut");
    assert.equal(row.tokens_in, null, "no usage was seen, so none is claimed");
    assert.equal(row.cost, null);
  });

  test("the statistics count the cut calls as errors", async () => {
    rig.fake.answer((req, res) => sendEvents(res, openaiStream(3)));
    const whole = await drain(rig.openai("proxy").chat.completions.create({ ...chat, stream: true, stream_options: { include_usage: true } }), openaiText);
    assert.equal(whole.error, null);
    const row = await rig.nextRow();
    assert.equal(row.outcome, "complete");
    assert.equal(row.cost_partial, false);
    assert.equal((await rig.feedEventOf(row)).level, "INFO");
    const stats = await rig.api("/stats?source=live");
    // openai: the cut stream and the cut body failed, this stream did not.
    assert.equal(stats.providers.openai.requests, 3);
    assert.equal(stats.providers.openai.error_rate_pct, 66.7);
    assert.equal(stats.providers.anthropic.error_rate_pct, 100);
    assert.equal(stats.providers.google.error_rate_pct, 100);
  });
});

describe("an error event inside a stream and a client that goes away", { skip }, () => {
  let rig;
  before(async () => (rig = await startRig()));
  after(async () => rig?.close());

  test("Anthropic's mid-stream error event throws in the SDK and is recorded with the usage seen", async () => {
    const events = [...anthropicStream(10, { input: 1000 }).slice(0, 5), anthropicErrorEvent()];
    rig.fake.answer((req, res) => sendEvents(res, events));
    const runs = await bothWays(async (via) => {
      const types = [];
      try {
        for await (const e of await rig.anthropic(via).messages.create({ ...message, stream: true })) types.push(e.type);
      } catch (error) {
        return { types, error: seen(error) };
      }
      return { types, error: null };
    });
    assert.equal(runs.proxy.error?.type, "overloaded_error");
    assert.deepEqual(runs.proxy, runs.direct);

    const row = await rig.nextRow();
    assert.equal(row.status, 200);
    assert.equal(row.outcome, "upstream_error");
    // Priced from the start event's usage (1,000 in, 1 out of claude-sonnet-4-5), flagged partial.
    assert.equal(row.tokens_in, 1000);
    assert.equal(row.tokens_out, 1);
    assert.ok(Math.abs(row.cost - (1000 * 3 + 1 * 15) / 1e6) < 1e-9, `cost ${row.cost}`);
    assert.equal(row.cost_partial, true);
    const event = await rig.feedEventOf(row);
    assert.equal(event.level, "WARN");
    assert.match(event.msg, /error event from the upstream/);
  });

  test("a client that aborts mid-stream leaves a client_abort row and the upstream call is dropped", async () => {
    rig.fake.answer((req, res) => sendEvents(res, openaiStream(200), { gapMs: 20 }));
    const stream = await rig.openai("proxy").chat.completions.create({ ...chat, stream: true });
    let read = 0;
    // Leaving the loop aborts the SDK's request.
    for await (const _chunk of stream) if (++read === 2) break;
    const row = await rig.nextRow();
    assert.equal(row.outcome, "client_abort");
    assert.equal(row.cost_partial, true);
    assert.equal((await rig.feedEventOf(row)).level, "WARN");
    const deadline = Date.now() + 5000;
    while (!rig.fake.seen.at(-1).abandoned && Date.now() < deadline) await new Promise((done) => setTimeout(done, 10));
    assert.equal(rig.fake.seen.at(-1).abandoned, true, "the proxy stopped reading from the upstream");
  });
});

describe("the proxy's own refusals tell the SDK whether to retry", { skip }, () => {
  let rig;
  before(async () => (rig = await startRig()));
  after(async () => rig?.close());

  // An SDK client with its default retries, counting the requests it sends.
  function countingOpenAI() {
    const counter = { sent: 0 };
    const client = rig.openai("proxy", {
      maxRetries: 2,
      fetch: (url, init) => {
        counter.sent += 1;
        return fetch(url, init);
      },
    });
    return { client, counter };
  }

  const okAnswer = (req, res) =>
    sendJson(
      res,
      200,
      JSON.stringify({
        id: "chatcmpl-fake",
        object: "chat.completion",
        created: 1,
        model: "gpt-4o",
        choices: [{ index: 0, message: { role: "assistant", content: "ok" }, finish_reason: "stop" }],
        usage: { prompt_tokens: 10, completion_tokens: 1000, total_tokens: 1010 },
      }),
    );

  const cases = [
    { name: "the kill switch", settings: { kill_switch_active: true }, status: 403, code: "vexa_blocked", before: 0 },
    {
      name: "a spent budget",
      settings: { enforced_limits_v1: { global: { budget: { monthly: { enabled: true, limit: 0.02, warning: 0 } } } } },
      status: 429,
      code: "vexa_limit_reached",
      before: 1,
    },
  ];
  for (const c of cases) {
    test(`${c.name}: x-should-retry false, so the SDK asks once`, async () => {
      rig.fake.answer(okAnswer);
      await rig.setSettings(c.settings);
      for (let i = 0; i < c.before; i++) {
        await rig.openai("proxy").chat.completions.create({ ...chat, max_tokens: 1000 });
        await rig.nextRow();
      }
      const { client, counter } = countingOpenAI();
      const error = await failure(client.chat.completions.create({ ...chat, max_tokens: 1000 }));
      assert.equal(error.status, c.status);
      assert.equal(error.code, c.code);
      assert.equal(error.headers.get("x-should-retry"), "false");
      assert.equal(counter.sent, 1);
      await rig.setSettings({ kill_switch_active: false, enforced_limits_v1: {} });
    });
  }

  test("a per-minute rate: Retry-After says when the window has room", async () => {
    rig.fake.answer(okAnswer);
    // A project of its own, so the other cases' calls are outside its minute.
    await rig.setSettings({ enforced_limits_v1: { projects: { rated: { rpm: { enabled: true, limit: 1, warning: 0 } } } } });
    const rated = () => rig.openai("proxy", { defaultHeaders: { "X-Vexa-Project": "rated" } });
    await rated().chat.completions.create(chat);
    await rig.nextRow();
    const error = await failure(rated().chat.completions.create(chat));
    assert.equal(error.status, 429);
    assert.equal(error.code, "vexa_limit_reached");
    const seconds = Number(error.headers.get("retry-after"));
    assert.ok(seconds >= 55 && seconds <= 60, `Retry-After ${seconds}`);
    assert.equal(error.headers.get("x-should-retry"), null);
    await rig.setSettings({ enforced_limits_v1: {} });
  });
});

describe("rows as the providers' usage reports them", { skip }, () => {
  let rig;
  before(async () => (rig = await startRig()));
  after(async () => rig?.close());

  test("Gemini's streamGenerateContent is a streamed generate call", async () => {
    rig.fake.answer((req, res) => sendEvents(res, googleStream(3)));
    const pieces = [];
    for await (const c of await rig.google("proxy").models.generateContentStream({ model: "gemini-2.5-flash", contents: "hi" })) pieces.push(c.text);
    assert.deepEqual(pieces, ["w0 ", "w1 ", "w2 "]);
    assert.match(rig.fake.seen.at(-1).url, /:streamGenerateContent/);
    const row = await rig.nextRow();
    assert.equal(row.endpoint, "generate");
    assert.equal(row.outcome, "complete");
    assert.equal(row.tokens_in, 8);
    assert.equal(row.tokens_out, 3);
  });

  test("Anthropic cache writes are priced at 1.25x (five minutes) and 2x (one hour) the input rate", async () => {
    const usage = {
      input_tokens: 10,
      cache_read_input_tokens: 100,
      cache_creation_input_tokens: 1000,
      cache_creation: { ephemeral_5m_input_tokens: 400, ephemeral_1h_input_tokens: 600 },
      output_tokens: 20,
    };
    rig.fake.answer((req, res) =>
      sendJson(
        res,
        200,
        JSON.stringify({
          id: "msg_fake",
          type: "message",
          role: "assistant",
          model: "claude-sonnet-4-5",
          content: [{ type: "text", text: "ok" }],
          stop_reason: "end_turn",
          stop_sequence: null,
          usage,
        }),
      ),
    );
    const answer = await rig.anthropic("proxy").messages.create(message);
    assert.equal(answer.usage.cache_creation_input_tokens, 1000);
    const row = await rig.nextRow();
    assert.equal(row.tokens_in, 1110);
    assert.equal(row.cached_tokens, 100);
    // claude-sonnet-4-5: $3 in, $0.30 cached, $15 out per million.
    const expected = (10 * 3 + 100 * 0.3 + 400 * 3.75 + 600 * 6 + 20 * 15) / 1e6;
    assert.ok(Math.abs(row.cost - expected) < 1e-9, `cost ${row.cost}, expected ${expected}`);
    assert.equal(row.cost_partial, false);
  });
});
