// A local path as the agent surfaces show it: a home folder ("/home/<name>"
// or "/Users/<name>") as "~", and a path longer than `max` as a prefix
// ("~/…/", "/…/" or "…/") and the longest tail that fits, starting after a
// "/"; a last folder longer than that is shown whole.
export function shortenPath(path: string, max = 64): string {
  let p = path;
  const home = /^\/(?:home|Users)\/[^/]+(?=\/|$)/.exec(p);
  if (home) p = `~${p.slice(home[0].length)}`;
  if (p.length <= max) return p;
  const lead = p.startsWith("~/") ? "~/…/" : p.startsWith("/") ? "/…/" : "…/";
  for (let at = p.indexOf("/", 1); at >= 0; at = p.indexOf("/", at + 1)) {
    const tail = p.slice(at + 1);
    if (tail !== "" && lead.length + tail.length <= max) return lead + tail;
  }
  return lead + p.slice(p.lastIndexOf("/") + 1);
}
