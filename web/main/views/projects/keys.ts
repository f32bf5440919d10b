// The "Project API Keys" rows: which key a project's provider uses (its own
// override, the backend's environment, the global key or none), as masks
// only; the keys themselves go to the service and are never kept here.
export type KeyBadge = "PROJECT OVERRIDE" | "GLOBAL ENV" | "GLOBAL FALLBACK" | "NO GLOBAL KEY";

export interface KeyRow {
  badge: KeyBadge;
  line: string;
  mask: string;
  placeholder: string;
  button: string;
  hasOverride: boolean;
}

export function projectKeyRow({
  override,
  globalMask,
  globalSource,
}: {
  override: string | null | undefined;
  globalMask: string | null | undefined;
  globalSource: string | null | undefined;
}): KeyRow {
  const hasOverride = Boolean(override);
  const env = !hasOverride && globalSource === "env";
  const global = !hasOverride && !env && Boolean(globalMask);
  return {
    hasOverride,
    badge: hasOverride ? "PROJECT OVERRIDE" : env ? "GLOBAL ENV" : global ? "GLOBAL FALLBACK" : "NO GLOBAL KEY",
    line: hasOverride
      ? "Project override stored for this provider."
      : env
        ? "Using backend environment fallback."
        : global
          ? "Using global provider fallback."
          : "No project override or global fallback is stored.",
    mask: override || globalMask || (globalSource === "env" ? "ENV CONFIGURED" : "NO STORED KEY"),
    placeholder: hasOverride ? "Replace project key..." : "Project override key...",
    button: hasOverride ? "REPLACE" : "SAVE OVERRIDE",
  };
}

export const canSaveProjectKey = (appMode: string, text: string) => appMode === "live" && text.trim().length > 5;

export interface KeyOutcome {
  ok: boolean;
  title: string;
  detail: string;
}

export function keyOutcome(provider: string, action: "save" | "delete", ok: boolean): KeyOutcome {
  if (action === "save") {
    return ok
      ? { ok, title: `${provider} override saved.`, detail: "This project now routes through its own provider override before the global fallback." }
      : { ok, title: `${provider} override save failed.`, detail: "The backend did not accept this project-scoped credential save request." };
  }
  return ok
    ? { ok, title: `${provider} override removed.`, detail: "This project now falls back to the global provider credential when available." }
    : { ok, title: `${provider} override deletion failed.`, detail: "The backend did not accept this project-scoped credential delete request." };
}
