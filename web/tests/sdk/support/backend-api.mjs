// A caller of the running backend's JSON API for the SDK and CLI tests:
// the local token and a JSON content type on every request (plus any
// headers given here), an answer other than 200 failing the test.
import assert from "node:assert/strict";

export function backendApi(backend, headers = {}) {
  return async (path, init = {}) => {
    const res = await fetch(`${backend.apiBase}${path}`, {
      ...init,
      headers: { "X-Vexa-Local-Token": backend.token, "Content-Type": "application/json", ...headers, ...(init.headers ?? {}) },
    });
    const text = await res.text();
    assert.equal(res.status, 200, `${path}: ${text}`);
    return JSON.parse(text);
  };
}
