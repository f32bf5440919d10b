// The template editor as the Control Center mounts it: the live settings'
// older single template, the live tab the extension reports, and the same
// request builder Ghost uses, fed from the last background status.
import { API_BASE, copyText } from "../../runtime/index";
import { composeHandoffRequest, type HandoffProfile } from "../../modules/vexa-doctor-snapshot/index";
import { HandoffTemplateEditor } from "./HandoffTemplateEditor";

type Json = Record<string, unknown>;
const obj = (v: unknown): Json | null => (v !== null && typeof v === "object" && !Array.isArray(v) ? (v as Json) : null);
const text = (v: unknown): string => (typeof v === "string" ? v.trim() : "");

export function ControlCenterHandoffTemplates({
  appMode,
  legacyTemplate,
  backgroundStatus,
}: {
  appMode: string;
  legacyTemplate: string;
  backgroundStatus: unknown;
}) {
  const live = appMode === "live";
  const status = live ? obj(backgroundStatus) : null;
  const gauge = obj(status?.context_gauge);
  const page = obj(gauge?.monitored_page);
  const pressure = obj(obj(status?.frontier)?.context_pressure);
  const pageId = text(pressure?.page_id) || text(page?.selected_page_id);
  const context = {
    contextReadout: page ? { page, provider: page.provider, mode: appMode, state: gauge?.state, posture: page.posture } : null,
    pressure,
    mode: appMode,
  };
  return (
    <HandoffTemplateEditor
      apiBase={API_BASE}
      appMode={appMode}
      legacyTemplate={live ? legacyTemplate : ""}
      activePageId={live && pageId !== "" ? pageId : null}
      buildRequest={(profile: HandoffProfile) => composeHandoffRequest(context, { profile })}
      copy={copyText}
    />
  );
}
