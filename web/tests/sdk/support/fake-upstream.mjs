// A provider stand-in on loopback that speaks the OpenAI, Anthropic and
// Google wire formats: each test sets the answer (a JSON body with exact
// bytes and headers, or server-sent events written one by one, optionally
// cut off mid-way or ended with an error event). It records each request and
// whether the caller went away before an answer ended.
import { createServer } from "node:http";

export async function startFakeUpstream() {
  let answer = null;
  const seen = [];
  const server = createServer(async (req, res) => {
    const parts = [];
    for await (const part of req) parts.push(part);
    const text = Buffer.concat(parts).toString();
    let body = {};
    try {
      body = text ? JSON.parse(text) : {};
    } catch {
      // not JSON: the answer sees an empty object
    }
    const request = { method: req.method, url: req.url, headers: req.headers, body, abandoned: false };
    seen.push(request);
    res.on("close", () => {
      if (!res.writableFinished) request.abandoned = true;
    });
    if (!answer) return sendJson(res, 500, '{"error":"no answer set"}');
    await answer(req, res, body);
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  const base = `http://127.0.0.1:${server.address().port}`;
  return {
    base,
    seen,
    // fn(req, res, body): writes the answer, using the senders below.
    answer(fn) {
      answer = fn;
    },
    close: () =>
      new Promise((done) => {
        server.closeAllConnections();
        server.close(done);
      }),
  };
}

// An OpenAI chat completion answering "ok" with the given usage.
export function chatCompletion(model, usage) {
  return { id: "c1", object: "chat.completion", model, choices: [{ index: 0, message: { role: "assistant", content: "ok" } }], usage };
}

// An answer for startFakeUpstream: a chat completion (1000 prompt tokens) or
// an Anthropic message (100 input tokens), either with as many output tokens
// as the request's max_tokens, so a test sets each call's cost.
export function answerWithUsage(req, res, body) {
  const reply = req.url.endsWith("/chat/completions")
    ? chatCompletion(body.model, { prompt_tokens: 1000, completion_tokens: body.max_tokens })
    : { id: "m1", type: "message", model: body.model, content: [{ type: "text", text: "Hi" }], usage: { input_tokens: 100, output_tokens: body.max_tokens } };
  sendJson(res, 200, JSON.stringify(reply));
}

// A whole body of exactly these bytes, with its length.
export function sendJson(res, status, text, headers = {}) {
  res.writeHead(status, { "content-type": "application/json", "content-length": Buffer.byteLength(text), ...headers });
  res.end(text);
}

// A body announced at full length whose connection drops after `keep` bytes.
export function sendCutJson(res, text, keep) {
  res.writeHead(200, { "content-type": "application/json", "content-length": Buffer.byteLength(text) });
  res.write(text.slice(0, keep), () => res.socket?.destroy());
}

const pause = (ms) => new Promise((done) => setTimeout(done, ms));

// Server-sent events, one chunk each, `gapMs` apart; with `cutAfter` the
// connection drops after that many events (no closing chunk). Stops early
// when the caller has gone.
export async function sendEvents(res, events, { cutAfter, gapMs = 5, headers = {} } = {}) {
  res.writeHead(200, { "content-type": "text/event-stream", "cache-control": "no-cache", ...headers });
  for (let i = 0; i < events.length; i++) {
    if (cutAfter !== undefined && i === cutAfter) {
      res.socket?.destroy();
      return;
    }
    if (res.destroyed) return;
    res.write(events[i]);
    await pause(gapMs);
  }
  res.end();
}

const data = (value) => `data: ${JSON.stringify(value)}\n\n`;
const named = (event, value) => `event: ${event}\ndata: ${JSON.stringify(value)}\n\n`;

// OpenAI chat completion chunks: n words, then the usage chunk and [DONE].
export function openaiStream(n, { model = "gpt-4o", usage = { prompt_tokens: 10, completion_tokens: n } } = {}) {
  const chunk = (delta, finish, extra = {}) => ({
    id: "chatcmpl-fake",
    object: "chat.completion.chunk",
    created: 1_700_000_000,
    model,
    choices: delta ? [{ index: 0, delta, finish_reason: finish }] : [],
    ...extra,
  });
  const events = [];
  for (let i = 0; i < n; i++) events.push(data(chunk(i === 0 ? { role: "assistant", content: "w0 " } : { content: `w${i} ` }, null)));
  events.push(data(chunk({}, "stop")));
  events.push(data(chunk(null, null, { usage: { ...usage, total_tokens: usage.prompt_tokens + usage.completion_tokens } })));
  events.push("data: [DONE]\n\n");
  return events;
}

// Anthropic message events: the start (with the input usage), n text
// deltas, the closing delta with the output usage and the stop.
export function anthropicStream(n, { model = "claude-sonnet-4-5", input = 40, output = n } = {}) {
  const events = [
    named("message_start", {
      type: "message_start",
      message: {
        id: "msg_fake",
        type: "message",
        role: "assistant",
        model,
        content: [],
        stop_reason: null,
        stop_sequence: null,
        usage: { input_tokens: input, cache_creation_input_tokens: 0, cache_read_input_tokens: 0, output_tokens: 1 },
      },
    }),
    named("content_block_start", { type: "content_block_start", index: 0, content_block: { type: "text", text: "" } }),
  ];
  for (let i = 0; i < n; i++)
    events.push(named("content_block_delta", { type: "content_block_delta", index: 0, delta: { type: "text_delta", text: `w${i} ` } }));
  events.push(named("content_block_stop", { type: "content_block_stop", index: 0 }));
  events.push(named("message_delta", { type: "message_delta", delta: { stop_reason: "end_turn", stop_sequence: null }, usage: { output_tokens: output } }));
  events.push(named("message_stop", { type: "message_stop" }));
  return events;
}

export function anthropicErrorEvent(type = "overloaded_error", message = "Overloaded") {
  return named("error", { type: "error", error: { type, message } });
}

// Google generateContent chunks (alt=sse): n words, the last with the finish reason.
export function googleStream(n, { model = "gemini-2.5-flash", input = 8 } = {}) {
  const events = [];
  for (let i = 0; i < n; i++) {
    const candidate = { content: { parts: [{ text: `w${i} ` }], role: "model" }, index: 0 };
    if (i === n - 1) candidate.finishReason = "STOP";
    events.push(
      data({
        candidates: [candidate],
        usageMetadata: { promptTokenCount: input, candidatesTokenCount: i + 1, totalTokenCount: input + i + 1 },
        modelVersion: model,
      }),
    );
  }
  return events;
}

// OpenAI Responses API events (what the Codex CLI streams): the response
// created, one assistant message with `text`, and the completed response
// with its usage.
export function responsesStream(text, { model = "gpt-5.5", input = 1200, output = 8 } = {}) {
  const response = { id: "resp_fake", object: "response", created_at: 1_700_000_000, status: "in_progress", model, output: [] };
  const item = { type: "message", id: "msg_fake", role: "assistant", status: "completed", content: [{ type: "output_text", text, annotations: [] }] };
  const usage = {
    input_tokens: input,
    input_tokens_details: { cached_tokens: 0 },
    output_tokens: output,
    output_tokens_details: { reasoning_tokens: 0 },
    total_tokens: input + output,
  };
  return [
    named("response.created", { type: "response.created", sequence_number: 0, response }),
    named("response.output_item.added", {
      type: "response.output_item.added",
      sequence_number: 1,
      output_index: 0,
      item: { ...item, status: "in_progress", content: [] },
    }),
    named("response.output_text.delta", {
      type: "response.output_text.delta",
      sequence_number: 2,
      item_id: item.id,
      output_index: 0,
      content_index: 0,
      delta: text,
    }),
    named("response.output_item.done", { type: "response.output_item.done", sequence_number: 3, output_index: 0, item }),
    named("response.completed", { type: "response.completed", sequence_number: 4, response: { ...response, status: "completed", output: [item], usage } }),
  ];
}
