// The bulk write of the limit editors: every slider and field the user moved
// is held as an editor state, and one apply writes them all, each into the
// canonical policy and into the older per-project fields the same write, so
// the two forms never disagree. Nothing here saves; the caller hands the
// result to the provider-state store.
import {
  assertPolicyChange,
  asObject,
  cloneJson,
  isObject,
  nodeAt,
  type DollarWindow,
  type JsonObject,
  type LimitPolicy,
  type LimitUnit,
  type ScopePath,
} from "../policy/index";
import { editorStateKey, writeBucket, writeLegacyBucket, type EditorBucket } from "./editor";

export interface EditorState {
  limit: number;
  warning: number;
  unlimited: boolean;
}

// State maps are keyed by `editorStateKey`: a project state by
// (project, null, unit, window), a provider state by (project or null,
// provider, unit, window), a model state by (project or null, "{provider}::{model}"
// inside a project or the model label at the top level, unit, window).
export type EditorStates = Record<string, EditorState>;

export interface ApplyEditorStatesInput {
  limits: LimitPolicy;
  projects: Record<string, unknown>;
  globalState?: EditorState | null;
  projectStates?: EditorStates;
  providerStates?: EditorStates;
  modelStates?: EditorStates;
  unit: LimitUnit;
  scale: DollarWindow | string;
  validate?: boolean;
}

export interface AppliedEditorStates {
  limits: LimitPolicy;
  projects: Record<string, JsonObject>;
}

interface ParsedKey {
  project: string | null;
  scope: string;
}

// The keys are texts the editors built; one that does not parse, or that is
// for another unit or window than the one being applied, is not this apply's.
function parseKey(key: string, unit: LimitUnit, window: string): ParsedKey | null {
  let parts: unknown;
  try {
    parts = JSON.parse(key);
  } catch {
    return null;
  }
  if (!Array.isArray(parts) || parts.length !== 4) return null;
  const [project, scope, keyUnit, keyWindow] = parts;
  if (keyUnit !== unit || keyWindow !== window || typeof scope !== "string") return null;
  if (project !== null && typeof project !== "string") return null;
  return { project, scope };
}

const bucketOf = (state: EditorState): EditorBucket => ({ enabled: !state.unlimited, limit: state.limit, warning: state.warning });

// Places a node at `path` in the policy, creating the maps on the way.
function placeNode(policy: JsonObject, path: ScopePath, node: JsonObject): void {
  let cursor = policy;
  for (let i = 0; i < path.length - 1; i += 1) {
    if (!isObject(cursor[path[i]])) cursor[path[i]] = {};
    cursor = cursor[path[i]] as JsonObject;
  }
  cursor[path[path.length - 1]] = node;
}

function writePolicy(policy: JsonObject, path: ScopePath, unit: LimitUnit, window: string, state: EditorState): void {
  placeNode(policy, path, writeBucket(nodeAt(policy, path), unit, window, bucketOf(state)));
}

function projectProviders(project: JsonObject): string[] {
  const names = Object.keys(asObject(project.providers));
  if (typeof project.provider === "string" && project.provider !== "" && !names.includes(project.provider)) names.push(project.provider);
  return names;
}

export function applyEditorStates({
  limits,
  projects,
  globalState = null,
  projectStates = {},
  providerStates = {},
  modelStates = {},
  unit,
  scale,
  validate = true,
}: ApplyEditorStatesInput): AppliedEditorStates {
  const window = unit === "dollars" ? scale : "minute";
  const policy: JsonObject = isObject(limits) ? cloneJson(limits) : {};
  const legacy: Record<string, JsonObject> = {};
  for (const [name, project] of Object.entries(asObject(projects))) legacy[name] = cloneJson(asObject(project));

  if (globalState) writePolicy(policy, ["global"], unit, window, globalState);
  for (const [key, state] of Object.entries(providerStates)) {
    const parsed = parseKey(key, unit, window);
    if (parsed && parsed.project === null) writePolicy(policy, ["providers", parsed.scope], unit, window, state);
  }
  for (const [key, state] of Object.entries(modelStates)) {
    const parsed = parseKey(key, unit, window);
    if (parsed && parsed.project === null) writePolicy(policy, ["models", parsed.scope], unit, window, state);
  }

  for (const [name, project] of Object.entries(legacy)) {
    let node = project;
    const own = projectStates[editorStateKey(name, null, unit, window)];
    if (own) {
      writePolicy(policy, ["projects", name], unit, window, own);
      node = writeLegacyBucket(node, unit, window, bucketOf(own));
    }
    const providers: JsonObject = { ...asObject(node.providers) };
    let providersTouched = false;
    for (const provider of projectProviders(node)) {
      let entry = asObject(providers[provider]);
      let entryTouched = false;
      const providerState = providerStates[editorStateKey(name, provider, unit, window)];
      if (providerState) {
        writePolicy(policy, ["projects", name, "providers", provider], unit, window, providerState);
        entry = writeLegacyBucket(entry, unit, window, bucketOf(providerState));
        entryTouched = true;
      }
      const prefix = `${provider}::`;
      for (const [key, state] of Object.entries(modelStates)) {
        const parsed = parseKey(key, unit, window);
        if (!parsed || parsed.project !== name || !parsed.scope.startsWith(prefix)) continue;
        const model = parsed.scope.slice(prefix.length);
        if (model === "") continue;
        const path = ["projects", name, "providers", provider, "models", model];
        writePolicy(policy, path, unit, window, state);
        // The older fields hold a project provider's model limits as policy
        // nodes, and its RPM caps once more as plain numbers.
        entry = { ...entry, limitModels: { ...asObject(entry.limitModels), [model]: cloneJson(nodeAt(policy, path)) } };
        if (unit === "rpm") entry.modelCaps = { ...asObject(entry.modelCaps), [model]: state.limit };
        entryTouched = true;
      }
      if (entryTouched) {
        providers[provider] = entry;
        providersTouched = true;
      }
    }
    if (providersTouched) node = { ...node, providers };
    legacy[name] = node;
  }

  if (validate) assertPolicyChange(limits, policy);
  return { limits: policy, projects: legacy };
}
