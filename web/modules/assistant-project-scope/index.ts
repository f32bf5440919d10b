// The assistant's shared logic, used by the main window's assistant view and
// the detached assistant page: lanes and the stored selection, cloud options
// and provider access, the query record and its answer texts, the main
// window's context snapshot, and the project scope with its evidence packet.
import { useEffect, useState } from "preact/hooks";
import { readKey } from "./selection";
import { SCOPE_KEY } from "./scope";

export * from "./json";
export * from "./lanes";
export * from "./selection";
export * from "./cloud-options";
export * from "./provider-auth";
export * from "./error-text";
export * from "./query-request";
export * from "./answer-texts";
export * from "./context-snapshot";
export * from "./scope";
export * from "./evidence";
export * from "./demo-figures";

export const assistantScopeKey = SCOPE_KEY;

// The assistant's project scope as every window reads it (null = global),
// following changes other windows make.
export function useAssistantProjectScope(): string | null {
  const read = () => (readKey(SCOPE_KEY) ?? "").trim() || null;
  const [project, setProject] = useState<string | null>(read);
  useEffect(() => {
    if (typeof window === "undefined") return;
    const onStorage = (e: StorageEvent) => {
      if (e.key === SCOPE_KEY || e.key === null) setProject(read());
    };
    window.addEventListener("storage", onStorage);
    return () => window.removeEventListener("storage", onStorage);
  }, []);
  return project;
}

export function assistantScopeLabel(project: string | null): string {
  return project === null ? "All projects" : project;
}
