// The canonical limit policy document: a tree of scopes (global, providers,
// models, projects and their nested combinations), each holding dollar
// buckets per window and per-minute rate buckets. This file reads buckets out
// of a document and writes them back; every other limit module works on the
// bucket records it enumerates.
import { cloneJson, hasOwn, isObject, type JsonObject } from "./json";
import { modelProviders } from "./membership";
import type { LimitUnit } from "./amounts";

export type LimitPolicy = JsonObject;
export type DollarWindow = "hourly" | "daily" | "monthly";
export type LimitWindow = DollarWindow | "minute";
export type ScopePath = string[];

export const DOLLAR_WINDOWS: readonly DollarWindow[] = ["hourly", "daily", "monthly"];
export const RATE_UNITS = ["rpm", "tpm"] as const;
export const SCOPE_MEMBERS = ["global", "providers", "models", "projects"] as const;

export interface BucketRef {
  path: ScopePath;
  unit: LimitUnit;
  window: LimitWindow;
}

// One bucket of a document. `enabled`, `limit` and `warning` are as stored:
// validation decides whether they are usable.
export interface LimitBucket extends BucketRef {
  id: string;
  project?: string;
  provider?: string;
  model?: string;
  providers: string[];
  label: string;
  enabled: unknown;
  limit: unknown;
  warning: unknown;
  warningProvided: boolean;
}

export function bucketId(ref: BucketRef): string {
  return JSON.stringify([ref.path, ref.unit, ref.window]);
}

export function windowRank(window: LimitWindow): number {
  return window === "minute" ? 0 : DOLLAR_WINDOWS.indexOf(window);
}

interface ScopeNames {
  project?: string;
  provider?: string;
  model?: string;
}

export function scopeNames(path: ScopePath): ScopeNames {
  const names: ScopeNames = {};
  for (let i = 0; i + 1 < path.length; i += 2) {
    if (path[i] === "projects") names.project = path[i + 1];
    else if (path[i] === "providers") names.provider = path[i + 1];
    else if (path[i] === "models") names.model = path[i + 1];
  }
  return names;
}

export function scopeLabel(path: ScopePath): string {
  if (path.length === 1 && path[0] === "global") return "Global";
  const parts: string[] = [];
  for (let i = 0; i + 1 < path.length; i += 2) {
    const kind = path[i] === "projects" ? "Project" : path[i] === "providers" ? "Provider" : "Model";
    parts.push(`${kind} ${path[i + 1]}`);
  }
  return parts.join(" ");
}

function makeBucket(ref: BucketRef, stored: unknown): LimitBucket {
  const names = scopeNames(ref.path);
  const providers = names.provider !== undefined ? [names.provider] : names.model !== undefined ? [...modelProviders(names.model)] : [];
  const bucket = isObject(stored) ? stored : null;
  const record: LimitBucket = {
    path: [...ref.path],
    unit: ref.unit,
    window: ref.window,
    id: bucketId(ref),
    ...names,
    providers,
    label: scopeLabel(ref.path),
    enabled: bucket ? bucket.enabled : false,
    limit: bucket ? bucket.limit : 0,
    warning: bucket ? bucket.warning : 0,
    warningProvided: bucket ? hasOwn(bucket, "warning") : false,
  };
  return record;
}

// A rate member is either the bucket itself or wrapped as {minute: bucket}.
function unwrapRate(member: unknown): JsonObject | null {
  if (!isObject(member)) return null;
  if (hasOwn(member, "minute")) return isObject(member.minute) ? member.minute : null;
  return member;
}

function nodeBuckets(node: JsonObject, path: ScopePath, out: LimitBucket[]): void {
  if (isObject(node.budget)) {
    for (const window of DOLLAR_WINDOWS) {
      const stored = node.budget[window];
      if (isObject(stored)) out.push(makeBucket({ path, unit: "dollars", window }, stored));
    }
  }
  for (const unit of RATE_UNITS) {
    const stored = unwrapRate(node[unit]);
    if (stored) out.push(makeBucket({ path, unit, window: "minute" }, stored));
  }
}

function eachChild(map: unknown, visit: (name: string, node: JsonObject) => void): void {
  if (!isObject(map)) return;
  for (const [name, node] of Object.entries(map)) if (isObject(node)) visit(name, node);
}

export function enumerateBuckets(document: unknown): LimitBucket[] {
  const out: LimitBucket[] = [];
  if (!isObject(document)) return out;
  if (isObject(document.global)) nodeBuckets(document.global, ["global"], out);
  eachChild(document.providers, (provider, node) => {
    nodeBuckets(node, ["providers", provider], out);
    eachChild(node.models, (model, child) => nodeBuckets(child, ["providers", provider, "models", model], out));
  });
  eachChild(document.models, (model, node) => nodeBuckets(node, ["models", model], out));
  eachChild(document.projects, (project, node) => {
    const base = ["projects", project];
    nodeBuckets(node, base, out);
    eachChild(node.providers, (provider, child) => {
      nodeBuckets(child, [...base, "providers", provider], out);
      eachChild(child.models, (model, leaf) => nodeBuckets(leaf, [...base, "providers", provider, "models", model], out));
    });
    eachChild(node.models, (model, child) => nodeBuckets(child, [...base, "models", model], out));
  });
  return out;
}

export function nodeAt(document: unknown, path: ScopePath): JsonObject {
  let node: unknown = document;
  for (const key of path) {
    if (!isObject(node)) return {};
    node = node[key];
  }
  return isObject(node) ? node : {};
}

export function bucketObject(document: unknown, ref: BucketRef): JsonObject | null {
  const node = nodeAt(document, ref.path);
  if (ref.unit === "dollars") {
    const budget = node.budget;
    return isObject(budget) && isObject(budget[ref.window]) ? (budget[ref.window] as JsonObject) : null;
  }
  return unwrapRate(node[ref.unit]);
}

export function bucketAt(document: unknown, ref: BucketRef): LimitBucket {
  return makeBucket(ref, bucketObject(document, ref));
}

// Copy of the document with the nodes along `path` created (a non-object on
// the way is replaced) and the node handed to `edit`.
function editNode(document: unknown, path: ScopePath, edit: (node: JsonObject) => void): LimitPolicy {
  const copy: JsonObject = isObject(document) ? cloneJson(document) : {};
  let node = copy;
  for (const key of path) {
    if (!isObject(node[key])) node[key] = {};
    node = node[key] as JsonObject;
  }
  edit(node);
  return copy;
}

export function setBucket(document: unknown, ref: BucketRef, value: unknown): LimitPolicy {
  return editNode(document, ref.path, (node) => {
    if (ref.unit === "dollars") {
      if (!isObject(node.budget)) node.budget = {};
      (node.budget as JsonObject)[ref.window] = cloneJson(value);
    } else {
      node[ref.unit] = cloneJson(value);
    }
  });
}

export function deleteBucket(document: unknown, ref: BucketRef): LimitPolicy {
  if (!bucketObject(document, ref)) return isObject(document) ? cloneJson(document) : {};
  return editNode(document, ref.path, (node) => {
    if (ref.unit === "dollars") delete (node.budget as JsonObject)[ref.window];
    else delete node[ref.unit];
  });
}

export function refOf(bucket: BucketRef): BucketRef {
  return { path: [...bucket.path], unit: bucket.unit, window: bucket.window };
}

const ENFORCED_PATHS: readonly string[] = [
  "global",
  "providers/*",
  "models/*",
  "projects/*",
  "projects/*/providers/*",
  "projects/*/models/*",
  "projects/*/providers/*/models/*",
  "providers/*/models/*",
];

// Whether a reference names a scope, unit and window the enforcement knows.
export function isEnforceableRef(ref: BucketRef): boolean {
  const shape = ref.path.map((part, i) => (i % 2 === 1 ? (part.trim() === part && part !== "" ? "*" : "!") : part)).join("/");
  if (!ENFORCED_PATHS.includes(shape)) return false;
  if (ref.unit === "dollars") return (DOLLAR_WINDOWS as readonly string[]).includes(ref.window);
  return (ref.unit === "rpm" || ref.unit === "tpm") && ref.window === "minute";
}
