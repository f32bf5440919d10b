// The first module of the shared page code: it settles the API base, reads
// the local token, and installs the fetch bridge that stamps every request to
// the backend's origin. Evaluated once per page load, before any view renders.
import { BUILD_API_BASE, BUILD_IDENTITY } from "./build-identity/build-identity";
import { readStoredAppMode } from "./app-mode/mode-store";
import { PAGE_GLOBALS, readPageGlobal, setPageGlobal } from "./page-globals";
import { appendStreamToken, mergeRequestHeaders, resolveApiBase, sameOrigin, stampHeaders, tokenFromGlobal } from "./request-stamp";

export { readStoredAppMode };

export const API_BASE: string = resolveApiBase(readPageGlobal(PAGE_GLOBALS.apiBase), BUILD_API_BASE);

// Read per use: a token injected after load counts from the next request on.
export function readLocalToken(): string {
  return tokenFromGlobal(readPageGlobal(PAGE_GLOBALS.localToken));
}

export function isBackendOrigin(url: string, base: string = API_BASE): boolean {
  return sameOrigin(url, base);
}

// The event stream cannot carry custom headers, so the token rides in the query.
export function withStreamToken(url: string): string {
  return appendStreamToken(url, readLocalToken());
}

function requestUrl(input: RequestInfo | URL): string {
  if (typeof input === "string") return input;
  if (typeof Request !== "undefined" && input instanceof Request) return input.url;
  return String(input);
}

export function installFetchBridge(): void {
  if (typeof window === "undefined" || typeof window.fetch !== "function") return;
  if (readPageGlobal(PAGE_GLOBALS.fetchBridgeInstalled)) return;
  const nativeFetch = window.fetch.bind(window);
  window.fetch = (input: RequestInfo | URL, init?: RequestInit): Promise<Response> => {
    const url = requestUrl(input);
    if (!isBackendOrigin(url)) return nativeFetch(input, init);
    const isRequest = typeof Request !== "undefined" && input instanceof Request;
    const headers = stampHeaders(mergeRequestHeaders(isRequest ? input.headers : undefined, init?.headers), {
      mode: readStoredAppMode(),
      token: readLocalToken(),
      buildId: BUILD_IDENTITY?.build_id ?? null,
    });
    if (isRequest) return nativeFetch(new Request(input, { ...init, headers }));
    return nativeFetch(url, { ...init, headers });
  };
  setPageGlobal(PAGE_GLOBALS.fetchBridgeInstalled, true);
}

installFetchBridge();
