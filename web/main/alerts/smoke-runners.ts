// The two resident smoke tests: one-shot schedulers that, 10 s after being
// started (time for the user to close the window), post a local toast. The
// background test posts a fixed text; the warning-loop test runs the real
// alert derivation and native mirror on a synthetic sandbox input. Neither
// is ever Live proof: a posted toast is not delivery or user-read proof.
import { deriveInAppAlert, nativeMirrorText } from "./alert-derivation";

export const SMOKE_DELAY_MS = 10_000;

export interface PostResult {
  ok: boolean;
  status: string;
  detail?: string;
}

export interface SmokeResult {
  ok: boolean;
  status: string;
  detail: string;
  pipeline?: { key: string; truthState: string; sourceClass: string; badge: string };
}

export interface SmokeState {
  phase: "idle" | "pending" | "settled";
  result: SmokeResult | null;
}

export const IDLE_SMOKE: Readonly<SmokeState> = Object.freeze({ phase: "idle", result: null });

export type PostNotification = (title: string, body: string) => Promise<PostResult | null | undefined>;

export interface SmokeDeps {
  post: PostNotification;
  onChange(state: SmokeState): void;
  now?: () => Date;
  setTimer?: (fn: () => void, ms: number) => unknown;
}

export interface SmokeRunner {
  start(): "scheduled" | "already_pending";
  state(): SmokeState;
}

function message(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

function timeText(now: Date): string {
  try {
    return now.toLocaleTimeString();
  } catch {
    return "";
  }
}

function oneShot(deps: SmokeDeps, run: () => Promise<SmokeResult>): SmokeRunner {
  const setTimer = deps.setTimer ?? ((fn, ms) => globalThis.setTimeout(fn, ms));
  let current: SmokeState = IDLE_SMOKE;
  const set = (next: SmokeState) => {
    current = next;
    deps.onChange(next);
  };
  return {
    start() {
      if (current.phase === "pending") return "already_pending";
      set({ phase: "pending", result: null });
      setTimer(() => {
        void run().then((result) => set({ phase: "settled", result }));
      }, SMOKE_DELAY_MS);
      return "scheduled";
    },
    state: () => current,
  };
}

export function backgroundSmokeRunner(deps: SmokeDeps): SmokeRunner {
  const now = deps.now ?? (() => new Date());
  return oneShot(deps, async () => {
    const at = timeText(now());
    const body = `[LOCAL SMOKE] Vexa posted this local test notification${at ? ` at ${at}` : ""} while resident. It is not a Live budget warning and a posted toast is not delivery or user-read proof.`;
    try {
      const result = await deps.post("Background alert test", body);
      if (!result) return { ok: false, status: "native_error", detail: "Background alert test returned no result." };
      return { ok: result.ok, status: result.status, detail: result.detail ?? "" };
    } catch (error) {
      return { ok: false, status: "native_error", detail: `Background alert test failed: ${message(error)}` };
    }
  });
}

export function warningLoopRunner(deps: SmokeDeps): SmokeRunner {
  const now = deps.now ?? (() => new Date());
  let remembered: string | null = null;
  return oneShot(deps, async () => {
    try {
      const when = now();
      const at = timeText(when);
      const alert = deriveInAppAlert({
        appMode: "sandbox",
        currentAlert: {
          level: "warning",
          scope: "warning_loop_smoke",
          title: "Warning loop smoke",
          message: `Non-Live warning-loop smoke ran Vexa's real warning derivation while resident${at ? ` at ${at}` : ""}. Synthetic sandbox input only — no provider sends, no Live warning proof.`,
          dismissible: true,
        },
        notificationSettings: { in_app: true },
        enforcementOn: true,
        budgetLimit: 1,
        warningThreshold: 0.8,
        spend: 0.85,
        spendPartial: false,
        frontierLimits: null,
        liveBudgetAvailable: true,
        nowMs: when.getTime(),
      });
      const pipeline = { key: alert.key, truthState: alert.truthState, sourceClass: alert.sourceClass, badge: alert.badge };
      if (!alert.visible || !alert.notificationRendered) {
        return {
          ok: false,
          status: "derivation_not_rendered",
          detail: "The real warning derivation did not render the synthetic smoke alert; the resident loop path was not exercised.",
          pipeline,
        };
      }
      const mirror = nativeMirrorText(alert, remembered);
      if (!mirror) return { ok: false, status: "dedupe_suppressed", detail: "The real native mirror dedupe suppressed the synthetic smoke alert.", pipeline };
      remembered = mirror.key;
      try {
        const result = await deps.post(mirror.title, mirror.body);
        if (!result) return { ok: false, status: "native_error", detail: "Warning-loop smoke returned no bridge result.", pipeline };
        return { ok: result.ok, status: result.status, detail: result.detail ?? "", pipeline };
      } catch (error) {
        return { ok: false, status: "native_error", detail: `Warning-loop smoke failed at the native bridge: ${message(error)}`, pipeline };
      }
    } finally {
      remembered = null;
    }
  });
}
