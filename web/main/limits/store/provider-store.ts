// The provider state of one app mode and its three copies: the browser's
// local storage (a cache, and the only copy in a plain browser), the shell's
// provider-state file (written with the policy revision this window last
// saw, so a second window's change is refused rather than overwritten) and
// the state the views read. Native loads, mirrors and commits run one after
// another on one promise chain; the first native load gates the rest.
import type { AppMode } from "../../../runtime/app-mode/app-mode";
import { startVisiblePolling, type VisibilityTarget } from "../../../runtime/visible-polling";
import { setPacedInterval, type StopTimer } from "../../../runtime/motion/index";
import { asObject, cloneJson, diffPolicies, isObject, isLimitsValidationError, type JsonObject, type LimitPolicy, type PolicyChange } from "../policy/index";
import { legacyFromPolicy, mergeLegacyEdits, rebaseProfiles } from "../changes/index";
import { maskApiKey } from "./api-keys";
import { loadedState } from "./repair";
import { modeSeed, type ProviderState } from "./seeds";
import * as actions from "./actions";
import {
  LIMITS_SAVE_ERROR_EVENT,
  MSG_LIMITS_NOT_SAVED,
  MSG_LOCAL_SAVE_FAILED,
  MSG_MIRROR_CONFLICT,
  MSG_MIRROR_FAILED,
  MSG_NATIVE_PERSIST_FAILED,
  MSG_NATIVE_UNREADABLE,
  browserCacheName,
  browserStorageName,
  cacheFailingMessage,
  isOtherWindowConflict,
  nativeStoreName,
} from "./persistence-texts";

export const PROVIDER_STATE_KEYS: Record<AppMode, string> = {
  live: "vexa_provider_live",
  sandbox: "vexa_provider_sandbox",
  showcase: "vexa_provider_showcase",
};
const OLDER_LIVE_KEYS = ["vexa_provider_state_v4", "vexa_provider_state_v3"];
export const NATIVE_RETRY_MS = 5000;
export const DEMO_TICK_MS = 3000;

export interface ProviderStateShell {
  loadWithRevision(mode: string): Promise<unknown>;
  save(mode: string, state: JsonObject, basePolicyRevision: string | null): Promise<unknown>;
}

export interface StorageLike {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

// Where a provider key goes: the service's vault, or its per-mode demo store.
export interface ProviderKeyVault {
  store(mode: AppMode, provider: string, key: string): Promise<void>;
}

export interface Timers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  setInterval(fn: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
}

export interface ProviderStoreOptions {
  mode: AppMode;
  shell: ProviderStateShell | null;
  storage: StorageLike | null;
  reportError?: (text: string) => void;
  keyVault?: ProviderKeyVault | null;
  now?: () => number;
  random?: () => number;
  timers?: Timers;
  // The window whose visibility the demo spend follows (the page's document
  // by default): it does not advance unseen, and no tick runs meanwhile.
  visibility?: VisibilityTarget;
}

export interface CommitResult {
  persisted: string[];
  notPersisted: string[];
  notice?: string;
  refusedLaterEdits?: string[];
  laterEditsKept?: string[];
}

// Limit edits made while the native copy could not be read, rebased onto the
// native policy once it could: offered for review instead of being dropped.
export interface UnreadableEditsReview {
  baseline: LimitPolicy;
  proposed: LimitPolicy;
  overlaps: PolicyChange[];
}

export interface ProviderStoreSnapshot {
  state: ProviderState;
  persistenceError: string | null;
  hydrated: boolean;
  nativeUnreadable: boolean;
  unreadableEdits: UnreadableEditsReview | null;
}

interface Pending {
  state: ProviderState;
  seq: number;
}

const MSG_KEY_VAULT_UNAVAILABLE = "Provider key was not saved. The local service's key vault is unavailable.";

function withoutLogos(state: ProviderState): ProviderState {
  const projects: Record<string, JsonObject> = {};
  for (const [name, project] of Object.entries(asObject(state.projects))) {
    const copy = { ...asObject(project) };
    delete copy.logo;
    projects[name] = copy;
  }
  return { ...state, projects };
}

function withNullLogos(state: ProviderState): ProviderState {
  const projects: Record<string, JsonObject> = {};
  for (const [name, project] of Object.entries(asObject(state.projects))) projects[name] = { ...asObject(project), logo: null };
  return { ...state, projects };
}

// Logos are written only to the browser copy; a native copy takes the logos
// of the projects the page already holds.
function carryLogos(next: ProviderState, previous: ProviderState): ProviderState {
  const projects = { ...next.projects };
  for (const [name, project] of Object.entries(projects)) {
    const logo = asObject(previous.projects[name]).logo;
    if (isObject(project) && (project.logo === undefined || project.logo === null) && logo !== undefined && logo !== null)
      projects[name] = { ...project, logo };
  }
  return { ...next, projects };
}

const errorMessage = (error: unknown): string =>
  typeof error === "string" ? error : error instanceof Error ? error.message : isObject(error) && typeof error.message === "string" ? error.message : "";

const defaultTimers: Timers = {
  setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
  clearTimeout: (h) => globalThis.clearTimeout(h as ReturnType<typeof setTimeout>),
  // The only interval is the demo spend's, each step of which is drawn.
  setInterval: (fn, ms) => setPacedInterval(fn, ms),
  clearInterval: (h) => (h as StopTimer)(),
};

export class ProviderStateStore {
  readonly mode: AppMode;
  private readonly shell: ProviderStateShell | null;
  private readonly storage: StorageLike | null;
  private readonly report: (text: string) => void;
  private readonly keyVault: ProviderKeyVault | null;
  private readonly now: () => number;
  private readonly random: () => number;
  private readonly timers: Timers;

  private state: ProviderState;
  private persisted: ProviderState | null = null;
  // The state object last known to be stored (persisted, adopted from the
  // native copy or committed); any other state the view shows is unsaved.
  private saved: ProviderState | null = null;
  private policyRevision: string | null = null;
  private pending: Pending | null = null;
  private seq = 0;
  private errorSeq = -1;
  private persistenceError: string | null = null;
  private nativeUnreadable = false;
  private cacheFailing = false;
  private hydrated: boolean;
  private loadErrorShown = false;
  private unreadableBase: ProviderState | null = null;
  private unreadableEdits: UnreadableEditsReview | null = null;
  private chain: Promise<unknown> = Promise.resolve();
  private retryHandle: unknown = null;
  private stopDemoTicks: () => void = () => {};
  private disposed = false;
  private listeners = new Set<() => void>();
  private snapshot: ProviderStoreSnapshot;

  constructor(options: ProviderStoreOptions) {
    this.mode = options.mode;
    this.shell = options.shell;
    this.storage = options.storage;
    this.report = options.reportError ?? dispatchLimitsSaveError;
    this.keyVault = options.keyVault ?? null;
    this.now = options.now ?? Date.now;
    this.random = options.random ?? Math.random;
    this.timers = options.timers ?? defaultTimers;
    this.state = this.initialState();
    this.hydrated = this.shell === null;
    this.snapshot = this.makeSnapshot();
    if (this.shell) this.chain = this.nativeLoad();
    if (this.mode !== "live") {
      this.stopDemoTicks = startVisiblePolling({
        fetchData: () => this.demoTick(),
        pollMs: DEMO_TICK_MS,
        fetchAtStart: false,
        document: options.visibility,
        setIntervalFn: (fn, ms) => this.timers.setInterval(fn, ms),
        clearIntervalFn: (handle) => this.timers.clearInterval(handle),
      });
    }
  }

  // ---- reading -------------------------------------------------------------

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  getSnapshot(): ProviderStoreSnapshot {
    return this.snapshot;
  }

  getState(): ProviderState {
    return this.state;
  }

  // Resolves once every queued native load, mirror and commit has settled.
  settled(): Promise<void> {
    return this.chain.then(
      () => undefined,
      () => undefined,
    );
  }

  dispose(): void {
    this.disposed = true;
    if (this.retryHandle !== null) this.timers.clearTimeout(this.retryHandle);
    this.stopDemoTicks();
    this.listeners.clear();
  }

  // ---- operations ------------------------------------------------------------

  toggleProvider = (id: string) => this.guarded("Provider selection", actions.toggleProvider(this.mode, this.state, id));
  toggleModel = (provider: string, model: string) => this.guarded("Model selection", actions.toggleModel(this.mode, this.state, provider, model));
  updateLimit = (key: string, fieldOrPatch: string | JsonObject, value?: unknown) =>
    this.guarded("Limit settings", actions.updateLimit(this.state, key, fieldOrPatch, value));
  // A change that breaks the limit policy throws to the caller; nothing changes.
  updateProject = (name: string, fieldOrPatch: string | JsonObject, value?: unknown) =>
    this.guarded("Project settings", actions.updateProject(this.state, name, fieldOrPatch, value), "throw");
  setProjectRouting = (name: string, routing: { providers?: unknown; models?: unknown }) =>
    this.guarded("Project routing", actions.setProjectRouting(this.state, name, routing));
  addProject = (name: string, data: JsonObject = {}) => this.guarded("Project", actions.addProject(this.state, name, data, this.now()));
  removeProject = (name: string) => this.guarded("Project removal", actions.removeProject(this.state, name));
  toggleProjectModel = (name: string, model: string) => this.guarded("Project models", actions.toggleProjectModel(this.state, name, model));
  toggleAnalysisProject = (name: string) => this.guarded("Analysis selection", actions.toggleAnalysisProject(this.state, name));
  unselectAllProjects = () => this.guarded("Analysis selection", { ...this.state, selectedAnalysisProjects: [] });
  bulkSetModels = (activeModels: Record<string, string[]>, activeProviders?: string[]) =>
    this.guarded("Model selection", actions.bulkSetModels(this.mode, this.state, activeModels, activeProviders));
  setLimitDisplayMode = (mode: string) => this.guarded("Limit display", { ...this.state, limitDisplayMode: mode });
  setLimitTimeScale = (scale: string) => this.guarded("Limit time scale", { ...this.state, limitTimeScale: scale });
  setSliderMax = (key: string, value: number) => this.guarded("Slider range", { ...this.state, sliderMaxes: { ...this.state.sliderMaxes, [key]: value } });
  setUnlimitedFlag = (key: string, value: boolean) =>
    this.guarded("Limit settings", { ...this.state, unlimitedFlags: { ...this.state.unlimitedFlags, [key]: value } });

  // The key itself goes to the service; the state keeps its masked form.
  async updateApiKey(provider: string, key: string): Promise<boolean> {
    if (!this.keyVault) {
      this.showError(MSG_KEY_VAULT_UNAVAILABLE, this.nextSeq());
      return false;
    }
    try {
      await this.keyVault.store(this.mode, provider, key);
    } catch (error) {
      this.showError(`Provider key was not saved. ${errorMessage(error) || "The local service refused it."}`, this.nextSeq());
      return false;
    }
    this.recordSavedKey(provider, key);
    return true;
  }

  // A key the caller has already stored with the service (the live vault or
  // the mode's demo store): the state keeps only its masked form, so every
  // page sees that the provider has a key without ever holding it.
  recordSavedKey(provider: string, key: string): ProviderState {
    const apiKeys = { ...this.state.apiKeys };
    const masked = maskApiKey(key);
    if (masked === "") delete apiKeys[provider];
    else apiKeys[provider] = masked;
    return this.guarded("Provider key", { ...this.state, apiKeys });
  }

  // The masked active key per provider as the mode's credential store
  // answered it: saves, deletes and credential-manager changes made there
  // show up here (an already matching map writes nothing).
  followVaultKeys(masked: Readonly<Record<string, string>>): ProviderState {
    const current = this.state.apiKeys ?? {};
    const names = new Set([...Object.keys(current), ...Object.keys(masked)]);
    if ([...names].every((p) => current[p] === masked[p])) return this.state;
    return this.guarded("Provider key", { ...this.state, apiKeys: { ...masked } });
  }

  updateLimitProfiles = (policy: LimitPolicy) => {
    const next = legacyFromPolicy(this.state, policy) as ProviderState;
    return this.guarded("Limit settings", next);
  };

  commitLimitProfiles = (policy: LimitPolicy, baseline: LimitPolicy | null = null): Promise<CommitResult> =>
    this.enqueue(() => this.runCommit(policy, baseline));

  async reloadLimitProfiles(): Promise<LimitPolicy> {
    let value: unknown = null;
    if (this.shell) {
      const reply = asObject(await this.shell.loadWithRevision(this.mode));
      this.policyRevision = typeof reply.policy_revision === "string" ? reply.policy_revision : null;
      if (this.nativeUnreadable) {
        this.nativeUnreadable = false;
        if (this.retryHandle !== null) this.timers.clearTimeout(this.retryHandle);
        this.retryHandle = null;
      }
      value = reply.state;
    } else {
      value = this.readStored(PROVIDER_STATE_KEYS[this.mode]);
    }
    if (isObject(value)) {
      this.adopt(value, "dropPending");
      // The reloaded copy is what the user now reviews: an older save error
      // (a second window's conflict included) no longer describes it.
      this.hydrated = this.hydrated || this.shell !== null;
      if (!this.cacheFailing) this.clearError(this.nextSeq());
    }
    this.publish();
    return cloneJson(this.state.limitProfiles ?? {});
  }

  acceptUnreadableEdits(): Promise<CommitResult> | null {
    const review = this.unreadableEdits;
    if (!review) return null;
    this.unreadableEdits = null;
    this.publish();
    return this.commitLimitProfiles(review.proposed, review.baseline);
  }

  dismissUnreadableEdits(): void {
    this.unreadableEdits = null;
    this.publish();
  }

  // ---- persistence -----------------------------------------------------------

  // Called when a state reaches the view. Once hydrated, a state that was
  // never stored (the seed of a first run, a cached copy the native store
  // lacks) is stored then, so later edits have a stored base to be checked
  // against and the native store holds the state the user sees.
  persistViewState(): void {
    if (!this.hydrated || this.disposed || this.state === this.saved) return;
    try {
      const stored = this.persistState(this.state);
      this.state = stored === this.state ? this.state : { ...this.state, limitProfiles: stored.limitProfiles };
      this.saved = this.state;
      this.publish();
    } catch (error) {
      this.saved = this.state;
      this.showError(errorMessage(error) || MSG_LIMITS_NOT_SAVED, this.nextSeq());
    }
  }

  persistState(next: ProviderState): ProviderState {
    let state = next;
    if (this.persisted) state = mergeLegacyEdits(this.persisted, state) as ProviderState;
    if (this.mode === "live") state = { ...state, apiKeys: {} };
    const cacheWasFailing = this.cacheFailing;
    if (!this.writeCache(state)) {
      if (!this.shell) throw new Error(MSG_LOCAL_SAVE_FAILED);
      this.cacheFailing = true;
    } else this.cacheFailing = false;
    const seq = this.nextSeq();
    if (this.cacheFailing && !cacheWasFailing) this.showError(cacheFailingMessage(this.mode), seq);
    if (this.shell) {
      if (this.nativeUnreadable && !this.unreadableBase) this.unreadableBase = this.persisted ?? this.state;
      this.pending = { state, seq };
      this.enqueue(() => this.mirror());
    } else this.clearError(seq);
    this.persisted = state;
    return state;
  }

  private guarded(label: string, next: ProviderState, onFailure: "report" | "throw" = "report"): ProviderState {
    if (next === this.state) return this.state;
    try {
      const saved = this.persistState(next);
      this.state = next === saved ? next : { ...next, limitProfiles: saved.limitProfiles };
      this.saved = this.state;
      this.publish();
    } catch (error) {
      if (onFailure === "throw") throw error;
      const text = `${label} was not saved. ${errorMessage(error) || MSG_LIMITS_NOT_SAVED}`;
      const seq = this.nextSeq();
      queueMicrotask(() => {
        if (this.errorSeq < seq) this.showError(text, seq);
      });
    }
    return this.state;
  }

  private initialState(): ProviderState {
    const key = PROVIDER_STATE_KEYS[this.mode];
    if (this.mode === "live" && this.storage) {
      try {
        if (this.storage.getItem(key) === null) {
          for (const older of OLDER_LIVE_KEYS) {
            const text = this.storage.getItem(older);
            if (text !== null) {
              this.storage.setItem(key, text);
              break;
            }
          }
        }
      } catch {
        // An unavailable storage only means there is nothing older to carry.
      }
    }
    const stored = this.readStored(key);
    return isObject(stored) ? loadedState(this.mode, stored) : modeSeed(this.mode);
  }

  private readStored(key: string): unknown {
    try {
      const text = this.storage?.getItem(key);
      return text ? JSON.parse(text) : null;
    } catch {
      return null;
    }
  }

  private writeCache(state: ProviderState): boolean {
    if (!this.storage) return this.shell !== null;
    const key = PROVIDER_STATE_KEYS[this.mode];
    for (const candidate of [state, withNullLogos(state)]) {
      try {
        this.storage.setItem(key, JSON.stringify(candidate));
        return true;
      } catch {
        // Try again without the logos, the likeliest reason storage is full.
      }
    }
    return false;
  }

  private enqueue<T>(step: () => Promise<T>): Promise<T> {
    const run = this.chain.then(step, step);
    this.chain = run.catch(() => undefined);
    return run;
  }

  private nextSeq(): number {
    this.seq += 1;
    return this.seq;
  }

  private showError(text: string, seq: number): void {
    this.persistenceError = text;
    this.errorSeq = seq;
    this.report(text);
    this.publish();
  }

  private clearError(seq: number): void {
    if (this.persistenceError !== null && seq > this.errorSeq) {
      this.persistenceError = null;
      this.publish();
    }
  }

  private publish(): void {
    this.snapshot = this.makeSnapshot();
    for (const listener of [...this.listeners]) listener();
  }

  private makeSnapshot(): ProviderStoreSnapshot {
    return {
      state: this.state,
      persistenceError: this.persistenceError,
      hydrated: this.hydrated,
      nativeUnreadable: this.nativeUnreadable,
      unreadableEdits: this.unreadableEdits,
    };
  }

  private async nativeLoad(): Promise<void> {
    if (this.disposed || !this.shell) return;
    try {
      const reply = asObject(await this.shell.loadWithRevision(this.mode));
      this.policyRevision = typeof reply.policy_revision === "string" ? reply.policy_revision : null;
      this.nativeUnreadable = false;
      if (isObject(reply.state)) this.adopt(reply.state, "offerPending");
      if (this.loadErrorShown) {
        this.loadErrorShown = false;
        if (!this.cacheFailing && this.persistenceError === MSG_NATIVE_UNREADABLE) this.persistenceError = null;
        if (this.pending) this.enqueue(() => this.mirror());
      }
      this.hydrated = true;
      this.publish();
    } catch {
      this.nativeUnreadable = true;
      if (!this.loadErrorShown) {
        this.loadErrorShown = true;
        this.showError(MSG_NATIVE_UNREADABLE, this.nextSeq());
      }
      this.publish();
      if (!this.disposed) {
        this.retryHandle = this.timers.setTimeout(() => {
          this.retryHandle = null;
          this.enqueue(() => this.nativeLoad());
        }, NATIVE_RETRY_MS);
      }
    }
  }

  // The native copy replaces the state. Edits this page made that never
  // reached it are kept as a proposal to review rather than silently lost.
  private adopt(native: JsonObject, pendingEdits: "offerPending" | "dropPending"): void {
    const next = carryLogos(loadedState(this.mode, native), this.state);
    const pending = this.pending;
    if (pendingEdits === "offerPending" && pending) {
      const base = asObject((this.unreadableBase ?? this.persisted ?? this.state).limitProfiles);
      const baseline = asObject(next.limitProfiles);
      const rebased = rebaseProfiles(base, asObject(pending.state.limitProfiles), baseline);
      this.unreadableEdits = diffPolicies(baseline, rebased.profiles).length > 0 ? { baseline, proposed: rebased.profiles, overlaps: rebased.overlaps } : null;
    }
    this.pending = null;
    this.unreadableBase = null;
    this.state = next;
    this.persisted = next;
    this.saved = next;
    if (!this.cacheFailing && this.persistenceError === MSG_NATIVE_UNREADABLE) this.persistenceError = null;
    this.publish();
  }

  private async mirror(): Promise<void> {
    const sent = this.pending;
    if (!sent || this.nativeUnreadable || !this.shell) return;
    try {
      const revision = await this.shell.save(this.mode, withoutLogos(sent.state), this.policyRevision);
      if (typeof revision === "string" && revision !== "") this.policyRevision = revision;
      if (this.pending === sent) {
        this.pending = null;
        if (!this.cacheFailing) this.clearError(sent.seq);
      }
    } catch (error) {
      const text = errorMessage(error);
      const conflict = isOtherWindowConflict(text);
      const first = conflict ? MSG_MIRROR_CONFLICT : MSG_MIRROR_FAILED;
      const seq = this.nextSeq();
      this.report(first);
      if (this.pending === sent || this.errorSeq <= sent.seq) {
        this.persistenceError = conflict ? MSG_MIRROR_CONFLICT : MSG_NATIVE_PERSIST_FAILED;
        this.errorSeq = seq;
        this.publish();
      }
    }
  }

  private async runCommit(policy: LimitPolicy, baselineArg: LimitPolicy | null): Promise<CommitResult> {
    const baseline = cloneJson(baselineArg ?? this.persisted?.limitProfiles ?? this.state.limitProfiles ?? {});
    const overlaps: PolicyChange[] = [];
    const rebase = (s: ProviderState, onto: LimitPolicy): ProviderState => {
      const result = rebaseProfiles(baseline, asObject(s.limitProfiles), onto);
      overlaps.push(...result.overlaps);
      return legacyFromPolicy(s, result.profiles) as ProviderState;
    };
    const start = this.persisted ?? this.state;
    let value = mergeLegacyEdits(start, rebase(start, policy)) as ProviderState;
    if (this.mode === "live") value = { ...value, apiKeys: {} };
    const persisted: string[] = [];
    const notPersisted: string[] = [];
    const pendingBefore = this.pending;

    if (this.shell) {
      if (this.nativeUnreadable) throw new Error(MSG_NATIVE_UNREADABLE);
      const revision = await this.shell.save(this.mode, withoutLogos(value), this.policyRevision);
      if (typeof revision === "string" && revision !== "") this.policyRevision = revision;
      persisted.push(nativeStoreName(this.mode));
    }

    let result = value;
    let refused: PolicyChange[] = [];
    const later = this.persisted !== start && this.persisted ? this.persisted : null;
    if (later) {
      const rebasedLater = rebase(later, asObject(value.limitProfiles));
      try {
        result = mergeLegacyEdits(value, rebasedLater) as ProviderState;
      } catch (error) {
        if (!isLimitsValidationError(error)) throw error;
        refused = diffPolicies(value.limitProfiles, rebasedLater.limitProfiles);
        result = legacyFromPolicy(later, asObject(value.limitProfiles)) as ProviderState;
      }
    }

    if (this.shell) {
      if (later) {
        this.pending = { state: result, seq: this.nextSeq() };
        this.enqueue(() => this.mirror());
      } else if (this.pending === pendingBefore) this.pending = null;
      if (!this.writeCache(result)) {
        notPersisted.push(browserCacheName(this.mode));
        if (!this.cacheFailing) {
          this.cacheFailing = true;
          this.showError(cacheFailingMessage(this.mode), this.nextSeq());
        }
      } else this.cacheFailing = false;
    } else if (this.writeCache(result)) persisted.push(browserStorageName(this.mode));
    else notPersisted.push(browserStorageName(this.mode));

    this.persisted = result;
    this.state = result;
    this.saved = result;
    this.publish();

    if (!this.cacheFailing) this.clearError(this.nextSeq());
    const out: CommitResult = { persisted, notPersisted };
    const names = (list: PolicyChange[]) => [...new Set(list.map((c) => `${c.label} ${c.window}`))].join(", ");
    const ids = (list: PolicyChange[]) => [...new Set(list.map((c) => c.id))];
    if (refused.length > 0) {
      out.notice = `A limits edit made while this save was in progress conflicted with it and was not applied: ${names(refused)}.`;
      out.refusedLaterEdits = ids(refused);
      this.showError(out.notice, this.nextSeq());
    } else if (overlaps.length > 0) {
      out.notice = `A later edit changed ${names(overlaps)} after this reviewed save; the later value is kept.`;
      out.laterEditsKept = ids(overlaps);
    }
    return out;
  }

  private demoTick(): void {
    if (this.disposed || this.mode === "live") return;
    const next = actions.demoSpendTick(this.state, this.random);
    if (next !== this.state) this.guarded("Demo spend", next);
  }
}

export function dispatchLimitsSaveError(text: string): void {
  if (typeof window === "undefined" || typeof window.dispatchEvent !== "function") return;
  window.dispatchEvent(new CustomEvent(LIMITS_SAVE_ERROR_EVENT, { detail: text }));
}
