// The five hand-off request templates kept in the page's local storage:
// the built-in texts, normalising a stored value, the update protocol (a
// store saved by a newer version is never rewritten) and the operations the
// Ghost and the template editor change it with. Pure but for the storage
// handed in.
import { asObject, objectOrNull } from "../useCockpitProjectScope/index";

export const HANDOFF_PROFILES_KEY = "vexa_ghost_handoff_profiles_v1";
export const HANDOFF_SLOT_IDS = ["default", "p2", "p3", "p4", "p5"] as const;
export type HandoffSlotId = (typeof HANDOFF_SLOT_IDS)[number];
export const MAX_FAVORITES = 3;
export const NAME_MAX = 24;
export const INTRO_MAX = 600;
export const INSTRUCTIONS_MAX = 6000;

export interface HandoffProfile {
  id: string;
  name: string;
  intro: string;
  instructions: string;
}

export interface HandoffProfileStore {
  version: 1;
  activeId: HandoffSlotId;
  favorites: HandoffSlotId[];
  profiles: HandoffProfile[];
  legacyImported: boolean;
  activeChosen: boolean;
}

export type HandoffLoadStatus = "unavailable" | "empty" | "corrupt" | "unsupported_version" | "ok";
export type HandoffUpdateStatus = "unchanged" | "saved" | "write_failed" | "unavailable" | "unsupported_version";

export interface HandoffStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

const UNIVERSAL = [
  "Write a reusable continuity handoff so another AI assistant can continue this work in a new conversation without the full transcript.",
  "",
  "Use short sections, in this order:",
  "1. Objective: what we are trying to achieve, and why.",
  "2. Accepted decisions: choices already made, each with a one-line reason.",
  "3. Verified facts and evidence: what was actually confirmed, and how.",
  "4. Completed work.",
  "5. Pending work, in priority order.",
  "6. Blockers, risks, and open questions.",
  "7. Next action: the single best next step, stated so it can be started immediately.",
  "8. Deadline: only if one was stated in this conversation.",
  "9. Technical location: repository, worktree, branch, and commit only if this work involves code and they were actually verified here. Otherwise leave this section out.",
  "",
  'Keep it concise and do not paste the transcript. Separate verified facts from assumptions, and write "unknown" instead of guessing.',
].join("\n");

export const UNIVERSAL_INSTRUCTIONS = UNIVERSAL;

const BUILT_IN: Record<HandoffSlotId, HandoffProfile> = {
  default: { id: "default", name: "Universal", intro: "", instructions: UNIVERSAL },
  p2: {
    id: "p2",
    name: "Software",
    intro: "",
    instructions: [
      "Write a compact engineering handoff so another AI coding assistant can continue this work in a new conversation.",
      "",
      "Include, when they were verified in this conversation:",
      "1. Objective and the accepted approach.",
      "2. Repository path, worktree, branch, and latest commit.",
      "3. Uncommitted or untracked files, and anything that must not be touched.",
      "4. Completed changes, with the validation that was run and its result.",
      "5. Failing tests, open bugs, and risks.",
      "6. The next action, with the exact command or prompt to run when it is clear.",
      "",
      "Mark anything unverified as unverified. Do not invent commits, files, test results, or repository state.",
    ].join("\n"),
  },
  p3: {
    id: "p3",
    name: "Research",
    intro: "",
    instructions: [
      "Write a research handoff so another AI assistant can continue this investigation in a new conversation.",
      "",
      "Include:",
      "1. The research question and its scope.",
      "2. Sources consulted, with how reliable each one is.",
      "3. Findings so far, separating confirmed findings from leads.",
      "4. Contradictions and open questions.",
      "5. The next searches or analyses to run.",
      "",
      "Cite only sources that actually appeared in this conversation.",
    ].join("\n"),
  },
  p4: {
    id: "p4",
    name: "Writing",
    intro: "",
    instructions: [
      "Write a handoff for a writing project so another AI assistant can continue it in a new conversation.",
      "",
      "Include:",
      "1. Purpose, audience, and tone.",
      "2. The agreed outline or structure.",
      "3. Sections drafted or approved, and sections still to write.",
      "4. Feedback received and style decisions to keep.",
      "5. The next section or edit to work on.",
    ].join("\n"),
  },
  p5: {
    id: "p5",
    name: "Quick brief",
    intro: "",
    instructions: [
      "Write a very short handoff (at most six bullets) so another AI assistant can pick this up in a new conversation:",
      "goal, current status, main blocker, next step, deadline (only if stated), and anything that must not change.",
    ].join("\n"),
  },
};

export function builtInHandoffProfile(id: string): HandoffProfile {
  return { ...(BUILT_IN[id as HandoffSlotId] ?? BUILT_IN.default) };
}

const isSlot = (id: unknown): id is HandoffSlotId => typeof id === "string" && (HANDOFF_SLOT_IDS as readonly string[]).includes(id);

export function defaultHandoffProfileStore(): HandoffProfileStore {
  return {
    version: 1,
    activeId: "default",
    favorites: ["default", "p2", "p5"],
    profiles: HANDOFF_SLOT_IDS.map((id) => builtInHandoffProfile(id)),
    legacyImported: false,
    activeChosen: false,
  };
}

export function normalizeLineEnds(text: string): string {
  return text.replace(/\r\n?/g, "\n");
}

// Control characters become blanks; quotes and backticks apostrophes; the
// marker characters = < > [ ] go; blanks collapse; at most 24 characters.
export function cleanProfileName(value: unknown): string {
  if (typeof value !== "string") return "";
  const blanked = Array.from(value, (c) => (c.charCodeAt(0) < 32 || c.charCodeAt(0) === 127 ? " " : c)).join("");
  const cleaned = blanked
    .replace(/["`]/g, "'")
    .replace(/[=<>[\]]/g, "")
    .replace(/\s+/g, " ")
    .trim();
  return cleaned.slice(0, NAME_MAX).trim();
}

function normalizeProfile(id: HandoffSlotId, value: unknown): HandoffProfile {
  const built = BUILT_IN[id];
  const src = asObject(value);
  return {
    id,
    name: cleanProfileName(src.name) || built.name,
    intro: typeof src.intro === "string" ? normalizeLineEnds(src.intro).slice(0, INTRO_MAX) : built.intro,
    instructions: typeof src.instructions === "string" ? normalizeLineEnds(src.instructions).slice(0, INSTRUCTIONS_MAX) : built.instructions,
  };
}

export function normalizeHandoffProfileStore(value: unknown): HandoffProfileStore {
  const src = objectOrNull(value);
  if (src === null) return defaultHandoffProfileStore();
  const stored = Array.isArray(src.profiles) ? src.profiles : [];
  const byId = new Map<string, unknown>();
  for (const p of stored) {
    const id = objectOrNull(p)?.id;
    if (isSlot(id) && !byId.has(id)) byId.set(id, p);
  }
  const favorites: HandoffSlotId[] = [];
  if (Array.isArray(src.favorites)) {
    for (const f of src.favorites) if (isSlot(f) && !favorites.includes(f) && favorites.length < MAX_FAVORITES) favorites.push(f);
  } else {
    favorites.push("default", "p2", "p5");
  }
  return {
    version: 1,
    activeId: isSlot(src.activeId) ? src.activeId : "default",
    favorites,
    profiles: HANDOFF_SLOT_IDS.map((id) => normalizeProfile(id, byId.get(id))),
    legacyImported: src.legacyImported === true,
    activeChosen: src.activeChosen === true,
  };
}

export interface HandoffLoad {
  status: HandoffLoadStatus;
  store: HandoffProfileStore;
  raw?: string | null;
}

export function loadHandoffProfiles(storage: HandoffStorage | null | undefined): HandoffLoad {
  let raw: string | null;
  try {
    if (!storage) return { status: "unavailable", store: defaultHandoffProfileStore() };
    raw = storage.getItem(HANDOFF_PROFILES_KEY);
  } catch {
    return { status: "unavailable", store: defaultHandoffProfileStore() };
  }
  if (raw === null || raw === "") return { status: "empty", store: defaultHandoffProfileStore(), raw };
  let parsed: unknown;
  try {
    parsed = JSON.parse(raw);
  } catch {
    return { status: "corrupt", store: defaultHandoffProfileStore(), raw };
  }
  const record = objectOrNull(parsed);
  if (record === null) return { status: "corrupt", store: defaultHandoffProfileStore(), raw };
  const version = record.version;
  if (typeof version === "number" && version > 1) return { status: "unsupported_version", store: defaultHandoffProfileStore(), raw };
  return { status: "ok", store: normalizeHandoffProfileStore(record), raw };
}

export interface HandoffUpdate {
  persisted: boolean;
  status: HandoffUpdateStatus;
  store: HandoffProfileStore;
  current: HandoffProfileStore;
}

export function updateHandoffProfiles(
  current: HandoffProfileStore,
  change: (store: HandoffProfileStore) => HandoffProfileStore,
  storage: HandoffStorage | null | undefined,
): HandoffUpdate {
  const load = loadHandoffProfiles(storage);
  if (load.status === "unavailable" || load.status === "unsupported_version") {
    const next = normalizeHandoffProfileStore(change(current));
    return { persisted: false, status: load.status, store: next, current: next };
  }
  const base = load.status === "corrupt" ? defaultHandoffProfileStore() : load.store;
  const next = normalizeHandoffProfileStore(change(base));
  const text = JSON.stringify(next);
  if (text === JSON.stringify(base) && load.status !== "corrupt") return { persisted: false, status: "unchanged", store: next, current: next };
  try {
    storage?.setItem(HANDOFF_PROFILES_KEY, text);
    if (storage?.getItem(HANDOFF_PROFILES_KEY) === text) return { persisted: true, status: "saved", store: next, current: next };
  } catch {
    // Full or refused: reported below.
  }
  return { persisted: false, status: "write_failed", store: next, current: next };
}

export function activeHandoffProfile(store: HandoffProfileStore): HandoffProfile {
  return store.profiles.find((p) => p.id === store.activeId) ?? builtInHandoffProfile("default");
}

export function setActiveHandoffProfile(store: HandoffProfileStore, id: string): HandoffProfileStore {
  if (!isSlot(id)) return store;
  return { ...store, activeId: id, activeChosen: true };
}

export function editHandoffProfile(
  store: HandoffProfileStore,
  id: string,
  fields: Partial<Pick<HandoffProfile, "name" | "intro" | "instructions">>,
): HandoffProfileStore {
  if (!isSlot(id)) return store;
  return {
    ...store,
    profiles: store.profiles.map((p) => (p.id === id ? normalizeProfile(id, { ...p, ...fields }) : p)),
  };
}

export function toggleHandoffFavorite(store: HandoffProfileStore, id: string): HandoffProfileStore {
  if (!isSlot(id)) return store;
  if (store.favorites.includes(id)) return { ...store, favorites: store.favorites.filter((f) => f !== id) };
  if (store.favorites.length >= MAX_FAVORITES) return store;
  const favorites = HANDOFF_SLOT_IDS.filter((s) => s === id || store.favorites.includes(s));
  return { ...store, favorites };
}

export interface HandoffProfileChip {
  id: HandoffSlotId;
  name: string;
  active: boolean;
  favorite: boolean;
}

export function handoffProfileChips(store: HandoffProfileStore): HandoffProfileChip[] {
  return HANDOFF_SLOT_IDS.filter((id) => store.favorites.includes(id) || store.activeId === id).map((id) => ({
    id,
    name: store.profiles.find((p) => p.id === id)?.name ?? builtInHandoffProfile(id).name,
    active: store.activeId === id,
    favorite: store.favorites.includes(id),
  }));
}

export function isHandoffProfileEdited(profile: HandoffProfile): boolean {
  const built = builtInHandoffProfile(profile.id);
  return profile.name !== built.name || profile.intro !== built.intro || profile.instructions !== built.instructions;
}

export function importLegacyHandoffTemplate(store: HandoffProfileStore, text: unknown): HandoffProfileStore {
  const cleaned = typeof text === "string" ? normalizeLineEnds(text).slice(0, INSTRUCTIONS_MAX).trim() : "";
  if (store.legacyImported || cleaned === "") return store;
  const slot = store.profiles.find((p) => p.id !== "default" && !isHandoffProfileEdited(p));
  if (!slot) return store;
  const id = slot.id as HandoffSlotId;
  const defaultProfile = store.profiles.find((p) => p.id === "default");
  const becomesActive = !store.activeChosen && store.activeId === "default" && (!defaultProfile || !isHandoffProfileEdited(defaultProfile));
  const favorites = store.favorites.length < MAX_FAVORITES ? HANDOFF_SLOT_IDS.filter((s) => s === id || store.favorites.includes(s)) : store.favorites;
  return {
    ...store,
    activeId: becomesActive ? id : store.activeId,
    favorites,
    profiles: store.profiles.map((p) => (p.id === id ? { id, name: "Saved template", intro: "", instructions: cleaned } : p)),
    legacyImported: true,
  };
}

// A storage event about the template store (or a clear of every key).
export function isHandoffProfilesStorageEvent(event: { key: string | null } | null | undefined): boolean {
  return !!event && (event.key === null || event.key === HANDOFF_PROFILES_KEY);
}

interface EventTargetLike {
  addEventListener(type: string, listener: (event: { key?: string | null }) => void): void;
  removeEventListener(type: string, listener: (event: { key?: string | null }) => void): void;
}

// Loads the store again on a storage event about it and whenever the window
// gains focus; gives the function that stops listening.
export function watchHandoffProfiles(target: EventTargetLike, storage: () => HandoffStorage | null, onLoad: (load: HandoffLoad) => void): () => void {
  const reload = () => onLoad(loadHandoffProfiles(storage()));
  const onStorage = (event: { key?: string | null }) => {
    if (isHandoffProfilesStorageEvent({ key: event.key ?? null })) reload();
  };
  target.addEventListener("storage", onStorage);
  target.addEventListener("focus", reload);
  return () => {
    target.removeEventListener("storage", onStorage);
    target.removeEventListener("focus", reload);
  };
}

// The page's local storage, or none where it cannot be reached.
export function browserHandoffStorage(): HandoffStorage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

// The store operations a view holds the templates with: load, the update
// protocol and the watcher, over the given storage and window.
export function handoffStoreOps(target: EventTargetLike, storage: () => HandoffStorage | null = browserHandoffStorage) {
  return {
    load: () => loadHandoffProfiles(storage()),
    update: (current: HandoffProfileStore, change: (store: HandoffProfileStore) => HandoffProfileStore) => updateHandoffProfiles(current, change, storage()),
    watch: (onLoad: (load: HandoffLoad) => void) => watchHandoffProfiles(target, storage, onLoad),
  };
}
