import { describe, expect, it } from "vitest";
import { appendStreamToken, mergeRequestHeaders, resolveApiBase, sameOrigin, stampHeaders, tokenFromGlobal } from "./request-stamp";

describe("API base resolution", () => {
  it.each([
    ["an injected base, trimmed", "  http://127.0.0.1:8123 ", undefined, "http://127.0.0.1:8123"],
    ["the build setting when nothing is injected", undefined, " http://127.0.0.1:9001/api/ ", "http://127.0.0.1:9001/api/"],
    ["the build setting when the injected base is blank", "   ", "http://127.0.0.1:9001", "http://127.0.0.1:9001"],
    ["the loopback default without either", undefined, undefined, "http://127.0.0.1:8000"],
    ["the default for a non-string global", 8123, null, "http://127.0.0.1:8000"],
  ])("takes %s", (_case, injected, build, expected) => {
    expect(resolveApiBase(injected, build)).toBe(expected);
  });
});

describe("backend origin test", () => {
  const base = "http://127.0.0.1:8123";
  it.each([
    ["a path under the base", "http://127.0.0.1:8123/stats", true],
    ["the same origin with a query", "http://127.0.0.1:8123/stream/terminal?mode=live", true],
    ["another port", "http://127.0.0.1:8000/stats", false],
    ["localhost instead of the address", "http://localhost:8123/stats", false],
    ["https on the same host and port", "https://127.0.0.1:8123/stats", false],
    ["a relative URL", "/stats", false],
    ["text that is no URL", "not a url", false],
  ])("%s", (_case, url, expected) => {
    expect(sameOrigin(url, base)).toBe(expected);
  });

  it("is false when the base itself does not parse", () => {
    expect(sameOrigin("http://127.0.0.1:8123/stats", "nonsense")).toBe(false);
  });
});

describe("stream token", () => {
  it.each([
    ["keeps the URL without a token", "http://h/stream/terminal?mode=live", "", "http://h/stream/terminal?mode=live"],
    ["appends to an existing query", "http://h/stream/terminal?mode=live", "abc", "http://h/stream/terminal?mode=live&vexa_token=abc"],
    ["starts a query", "http://h/stream/terminal", "abc", "http://h/stream/terminal?vexa_token=abc"],
    ["encodes the token", "http://h/s", "a b&c", "http://h/s?vexa_token=a%20b%26c"],
  ])("%s", (_case, url, token, expected) => {
    expect(appendStreamToken(url, token)).toBe(expected);
  });

  it.each([
    [" abc ", "abc"],
    [undefined, ""],
    [42, ""],
  ])("reads the token global %j as %j", (value, expected) => {
    expect(tokenFromGlobal(value)).toBe(expected);
  });
});

describe("header stamping", () => {
  const values = { mode: "sandbox" as const, token: "tok", buildId: "0123456789-0123456789ab" };

  it("adds the mode, token and build headers to a bare request", () => {
    const headers = stampHeaders(new Headers(), values);
    expect(Object.fromEntries(headers)).toEqual({
      "x-vexa-mode": "sandbox",
      "x-vexa-local-token": "tok",
      "x-vexa-client-build": "0123456789-0123456789ab",
    });
  });

  it("never overrides a header the caller set, whatever its case", () => {
    const headers = stampHeaders(new Headers({ "x-vexa-mode": "live", "X-VEXA-LOCAL-TOKEN": "mine", "x-vexa-client-build": "other" }), values);
    expect(headers.get("X-Vexa-Mode")).toBe("live");
    expect(headers.get("X-Vexa-Local-Token")).toBe("mine");
    expect(headers.get("X-Vexa-Client-Build")).toBe("other");
  });

  it.each([
    ["no token", { ...values, token: "" }, "x-vexa-local-token"],
    ["no build identity", { ...values, buildId: null }, "x-vexa-client-build"],
  ])("leaves a header out with %s", (_case, v, absent) => {
    expect(stampHeaders(new Headers(), v).has(absent)).toBe(false);
  });

  it("lets the call's options replace the request's own headers", () => {
    const merged = mergeRequestHeaders({ "X-Vexa-Mode": "showcase", Accept: "text/plain" }, { "x-vexa-mode": "live" });
    expect(merged.get("X-Vexa-Mode")).toBe("live");
    expect(merged.get("Accept")).toBe("text/plain");
  });
});
