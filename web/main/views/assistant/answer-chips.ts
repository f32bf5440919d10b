// The grounding and lane-path chips under an answer: what the service says
// the answer was grounded to and which hops computed it.
import { servedModelNote, isObject, obj, shownText as text, type Json } from "../../../modules/assistant-project-scope/index";

const upper = (v: unknown) => text(v).toUpperCase().replace(/_/g, " ");
const texts = (v: unknown): string[] => (Array.isArray(v) ? v.map(text).filter((t) => t !== "") : []);

export function groundingChips(a: Json, viewRuntimeClass: string): string[] {
  const out: string[] = [];
  if (text(a.routing_policy_label)) out.push(`LANE · ${text(a.routing_policy_label).toUpperCase()}`);
  if (text(a.final_lane)) out.push(`FINAL · ${upper(a.final_lane)}`);
  if (a.partial === true) out.push("PARTIAL");
  out.push((text(a.runtime_class) || viewRuntimeClass).toUpperCase());
  if (text(a.runtime_type)) out.push(text(a.runtime_type).toUpperCase());
  if (text(a.selected_project)) {
    const binding = text(a.project_binding_status);
    out.push(`PROJECT · ${text(a.selected_project).toUpperCase()}${binding && binding !== "no_project_selected" ? ` · ${upper(binding)}` : ""}`);
  }
  if (a.control_plane === true) out.push("CONTROL PLANE");
  out.push(...texts(a.context_scope), ...texts(a.grounding));
  if (text(a.telemetry_class)) out.push(text(a.telemetry_class));
  if (isObject(a.project_memory)) out.push(`PROJECT MEMORY · ${upper(a.project_memory.status) || "UNAVAILABLE"}`);
  if (isObject(a.local_intelligence_tools)) {
    const tools = a.local_intelligence_tools;
    out.push(`LOCAL INTELLIGENCE · ${upper(tools.status) || "UNAVAILABLE"}`);
    out.push(`READ-ONLY TOOLS · ${text(tools.available_tool_count) || "0"}/${text(tools.enabled_tool_count) || "0"}`);
  }
  const sources = Array.isArray(obj(a.project_memory).top_sources) ? (obj(a.project_memory).top_sources as unknown[]) : [];
  for (const src of sources.slice(0, 3)) out.push(`SOURCE · ${(text(obj(src).source_path) || text(obj(src).title) || "unknown").toUpperCase()}`);
  return out;
}

export function lanePathChips(a: Json): string[] {
  const hops = Array.isArray(a.lane_path) ? a.lane_path.filter(isObject) : [];
  const out = hops.map((h) => {
    let chip = `${upper(h.role) || "STEP"} · ${h.ok === true ? "OK" : "FAILED"}`;
    if (text(h.runtime_type)) chip += ` · ${text(h.runtime_type).toUpperCase()}`;
    if (text(h.provider)) chip += ` · ${text(h.provider).toUpperCase()}`;
    if (text(h.runtime_path)) chip += ` · ${upper(h.runtime_path)}`;
    if (text(h.model)) chip += ` · ${text(h.model)}`;
    if (text(h.runtime_model) && text(h.runtime_model) !== text(h.model)) chip += ` · RT ${text(h.runtime_model)}`;
    if (text(h.google_cloud_project) || text(h.google_cloud_location))
      chip += ` · ${text(h.google_cloud_project) || "PROJECT?"}/${text(h.google_cloud_location) || "LOCATION?"}`;
    return chip;
  });
  const note = servedModelNote(a);
  if (out.length && note) out.push(note);
  return out;
}

export const sectionText = (a: Json, key: string): string => text(obj(a.answer_sections)[key]).trim();
