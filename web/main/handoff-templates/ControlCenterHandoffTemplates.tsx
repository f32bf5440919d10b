// The template editor as the Control Center mounts it: the live settings'
// older single template, the live tab the extension reports, and the same
// request builder Ghost uses, fed from the last background status.
import { objectOrNull } from "../../runtime/json";
import { API_BASE, copyText } from "../../runtime/index";
import { composeHandoffRequest, type HandoffProfile } from "../../modules/vexa-doctor-snapshot/index";
import { HandoffTemplateEditor } from "./HandoffTemplateEditor";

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
  const status = live ? objectOrNull(backgroundStatus) : null;
  const gauge = objectOrNull(status?.context_gauge);
  const page = objectOrNull(gauge?.monitored_page);
  const pressure = objectOrNull(objectOrNull(status?.frontier)?.context_pressure);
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
