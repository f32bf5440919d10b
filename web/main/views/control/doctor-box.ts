// The runtime proof box of the Detached Surfaces tab: the shell's doctor
// context (or the browser fallback), the three fields it shows, and the
// copy of the doctor snapshot. The shell, fetch and clipboard come in as
// arguments so the steps can be tested without them.
import { apiClient, fetchDoctorStatus } from "../../../runtime/api/index";
import { objectOrNull } from "../../../runtime/json";
import {
  backendPortLabel,
  buildDoctorSnapshot,
  doctorSnapshotCompactLine,
  doctorSnapshotText,
  doctorStatusError,
  normalizeApiBase,
  frontendIdentity,
  placeholderDoctorContext,
  type RuntimeDoctorContext,
} from "../../../modules/vexa-doctor-snapshot/index";

const text = (v: unknown): string => (typeof v === "string" ? v.trim() : "");

// Ghost's placeholder, plus the backend port the proof box shows.
export function fallbackDoctorContext(pageApiBase: string | null): RuntimeDoctorContext {
  return {
    ...placeholderDoctorContext(pageApiBase || null),
    backendPort: { status: "unavailable", headline: "Backend port evidence is unavailable outside the desktop shell." },
  };
}

// A null or failed answer reads as the fallback.
export async function loadDoctorContext(load: () => Promise<unknown>, pageApiBase: string | null): Promise<RuntimeDoctorContext> {
  try {
    const answer = objectOrNull(await load());
    return answer ? (answer as RuntimeDoctorContext) : fallbackDoctorContext(pageApiBase);
  } catch {
    return fallbackDoctorContext(pageApiBase);
  }
}

export interface DoctorFields {
  apiBase: string;
  owner: string;
  port: { label: string; detail: string; tone: "ok" | "fail" | "muted" };
}

export function doctorFields(context: RuntimeDoctorContext | null, pageApiBase: string | null): DoctorFields {
  return {
    apiBase: text(context?.apiBase) || pageApiBase || "unavailable",
    owner: text(objectOrNull(context?.preflight)?.headline) || "Backend owner evidence unavailable.",
    port: backendPortLabel(objectOrNull(context?.backendPort)),
  };
}

export interface DoctorCopyResult {
  context: RuntimeDoctorContext;
  message: string;
  preview: string;
  tone: "success" | "warn";
}

export interface DoctorCopyDeps {
  load: () => Promise<unknown>;
  pageApiBase: string | null;
  mode: string;
  shell: boolean;
  copy: (text: string) => Promise<boolean>;
  fetchImpl?: typeof fetch;
  nowMs?: () => number;
}

export async function copyDoctorSnapshot(deps: DoctorCopyDeps): Promise<DoctorCopyResult> {
  const context = await loadDoctorContext(deps.load, deps.pageApiBase);
  try {
    const apiBase = text(context.apiBase) || deps.pageApiBase || "";
    const probe = await fetchDoctorStatus(apiClient(normalizeApiBase(apiBase), deps.fetchImpl), { mode: deps.mode, nowMs: Date.now() });
    const snapshot = buildDoctorSnapshot({
      status: probe.payload,
      statusReachable: probe.ok,
      statusParsed: objectOrNull(probe.payload) !== null && probe.parseError === "",
      statusError: doctorStatusError(probe),
      request: probe.request,
      runtime: { apiBase: apiBase || null, apiBaseSource: text(context.apiBaseSource) || "browser_api_base" },
      frontendIdentity: {
        ...frontendIdentity({ source: deps.shell ? "control_center_desktop_frontend_identity" : "control_center_browser_frontend_identity" }),
        required: true,
      },
      repo: objectOrNull(context.repo) ?? {},
      preflight: objectOrNull(context.preflight) ?? {},
      backendPort: objectOrNull(context.backendPort) ?? {},
      capturedAtMs: deps.nowMs ? deps.nowMs() : Date.now(),
    });
    if (!(await deps.copy(doctorSnapshotText(snapshot)))) throw new Error("clipboard unavailable");
    return { context, message: "Doctor snapshot copied.", preview: doctorSnapshotCompactLine(snapshot), tone: "success" };
  } catch (error) {
    const message = error instanceof Error && error.message !== "" ? error.message : "Unable to copy doctor snapshot.";
    return { context, message, preview: "", tone: "warn" };
  }
}

// How long a status message stays.
export function doctorMessageMs(tone: "success" | "warn"): number {
  return tone === "warn" ? 2600 : 2000;
}
