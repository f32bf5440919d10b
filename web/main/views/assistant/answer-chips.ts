// The grounding and lane-path chips under an answer: what the service says
// the answer was grounded to and which hops computed it.
import { servedModelNote, isObject, obj, shownText as text, type Json } from "../../../modules/assistant-project-scope/index";

const upper = (v: unknown) => text(v).toUpperCase().replace(/_/g, " ");
const texts = (v: unknown): string[] => (Array.isArray(v) ? v.map(text).filter((t) => t !== "") : []);

// A grounding entry names a context section, its status and its source
// ("kill_switches: known (settings)"): shown as the section and its status.
const GROUNDING_ENTRY = /^([a-z0-9_]+):\s*([a-z0-9_]+)\b/i;

// The service lists each known section twice (in `context_scope` and again,
// with its status, in `grounding`) in its own key names: one chip per
// section, in the page's upper-case labels, and no chip twice.
function contextChips(a: Json): string[] {
  const withStatus = new Map<string, string>();
  const plain: string[] = [];
  for (const entry of texts(a.grounding)) {
    const m = GROUNDING_ENTRY.exec(entry);
    if (m) withStatus.set(m[1].toLowerCase(), `${upper(m[1])} · ${upper(m[2])}`);
    else plain.push(upper(entry));
  }
  const scope = texts(a.context_scope)
    .filter((s) => !withStatus.has(s.toLowerCase()))
    .map(upper);
  return [...scope, ...withStatus.values(), ...plain];
}

export function groundingChips(a: Json, viewRuntimeClass: string): string[] {
  return [...new Set(rawGroundingChips(a, viewRuntimeClass))];
}

function rawGroundingChips(a: Json, viewRuntimeClass: string): string[] {
  const out: string[] = [];
  if (text(a.routing_policy_label)) out.push(`LANE · ${text(a.routing_policy_label).toUpperCase()}`);
  if (text(a.final_lane)) out.push(`FINAL · ${upper(a.final_lane)}`);
  if (a.partial === true) out.push("PARTIAL");
  const runtimeClass = (text(a.runtime_class) || viewRuntimeClass).toUpperCase();
  out.push(runtimeClass);
  // A cloud answer's runtime type is "cloud" again.
  if (text(a.runtime_type) && upper(a.runtime_type) !== runtimeClass) out.push(upper(a.runtime_type));
  if (text(a.selected_project)) {
    const binding = text(a.project_binding_status);
    out.push(`PROJECT · ${text(a.selected_project).toUpperCase()}${binding && binding !== "no_project_selected" ? ` · ${upper(binding)}` : ""}`);
  }
  if (a.control_plane === true) out.push("CONTROL PLANE");
  out.push(...contextChips(a));
  if (text(a.telemetry_class)) out.push(upper(a.telemetry_class));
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
    const parts = [`${upper(h.role) || "STEP"} · ${h.ok === true ? "OK" : "FAILED"}`];
    // A part said already ("CLOUD · CLOUD") says nothing new.
    const add = (part: string) => {
      if (part && !parts.includes(part)) parts.push(part);
    };
    add(upper(h.runtime_type));
    add(text(h.provider).toUpperCase());
    add(upper(h.runtime_path));
    add(text(h.model));
    if (text(h.runtime_model) && text(h.runtime_model) !== text(h.model)) add(`RT ${text(h.runtime_model)}`);
    if (text(h.google_cloud_project) || text(h.google_cloud_location))
      add(`${text(h.google_cloud_project) || "PROJECT?"}/${text(h.google_cloud_location) || "LOCATION?"}`);
    return parts.join(" · ");
  });
  const note = servedModelNote(a);
  if (out.length && note) out.push(note);
  return out;
}

export const sectionText = (a: Json, key: string): string => text(obj(a.answer_sections)[key]).trim();
