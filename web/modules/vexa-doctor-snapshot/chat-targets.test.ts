import { describe, expect, it } from "vitest";
import { pasteTargetUrl, resolveMonitoredThreadRoute, resolveOpenTarget } from "./chat-targets";

describe("the open target", () => {
  it.each([
    [
      "a ChatGPT project page",
      { page: { provider: "chatgpt", provider_project_url_path: "/g/g-p-abc123-trip/project" } },
      "https://chatgpt.com/g/g-p-abc123-trip",
      true,
    ],
    [
      "a project URL on another host is ignored",
      { page: { provider: "chatgpt", provider_project_url_path: "https://evil.example/g/x" } },
      "https://chatgpt.com/",
      false,
    ],
    ["ChatGPT by its host", { page: { url_host: "chatgpt.com" } }, "https://chatgpt.com/", false],
    [
      "a Claude project",
      { page: { provider: "anthropic", provider_scope_url_path: "/project/0F8FAD5B-D9CB-469F-A165-70867728950E" } },
      "https://claude.ai/project/0f8fad5b-d9cb-469f-a165-70867728950e",
      true,
    ],
    ["Claude without a project", { page: { provider: "claude" } }, "https://claude.ai/new", false],
    ["Gemini", { page: { provider: "gemini" } }, "https://gemini.google.com/app", false],
  ])("%s", (_what, context, url, same) => {
    const t = resolveOpenTarget(context);
    expect(t.open_url).toBe(url);
    expect(t.same_project_new_chat).toBe(same);
    expect(t).toMatchObject({ can_open: true, can_paste: false, auto_send: false });
  });

  it.each([
    [{}, "provider unknown"],
    [{ page: { provider: "mistral" } }, "provider unsupported: mistral"],
  ])("unsupported: %j", (context, reason) => {
    expect(resolveOpenTarget(context)).toMatchObject({ supported: false, can_open: false, reason, open_url: "" });
  });
});

describe("the route back to the monitored thread", () => {
  it.each([
    [{ page: { url: "https://chatgpt.com/c/abc?x=1" } }, "https://chatgpt.com/c/abc?x=1", "explicit_url"],
    [{ page: { provider: "chatgpt", conversation_id: "abc12345" } }, "https://chatgpt.com/c/abc12345", "conversation_id"],
    [
      { page: { provider: "claude", conversation_id: "0F8FAD5B-D9CB-469F-A165-70867728950E" } },
      "https://claude.ai/chat/0f8fad5b-d9cb-469f-a165-70867728950e",
      "conversation_id",
    ],
  ])("%j", (context, url, source) => {
    expect(resolveMonitoredThreadRoute(context)).toMatchObject({ available: true, open_url: url, source });
  });

  it.each([
    [{ page: { provider: "gemini", conversation_id: "abc" } }, "no deterministic conversation route for provider: gemini"],
    [{ page: { url: "https://example.com/c/abc" } }, "no grounded monitored-thread route evidence"],
  ])("unavailable: %j", (context, reason) => {
    expect(resolveMonitoredThreadRoute(context)).toMatchObject({ available: false, reason });
  });
});

describe("the paste address", () => {
  const target = resolveOpenTarget({ page: { provider: "chatgpt" } });
  it.each([
    ["ABCDEF0123456789abcdef0123456789", "https://chatgpt.com/?vexa_paste=handoff#vexa-paste-handoff=abcdef0123456789abcdef0123456789"],
    ["x!", "https://chatgpt.com/?vexa_paste=handoff#vexa-paste-handoff"],
  ])("nonce %s", (nonce, url) => {
    expect(pasteTargetUrl(target, nonce)).toBe(url);
  });
  it("is empty for an unsupported target", () => {
    expect(pasteTargetUrl(resolveOpenTarget({}), "abcdef")).toBe("");
  });
});
