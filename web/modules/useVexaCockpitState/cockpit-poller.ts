// One live poll after another, each applied to the state in issue order:
// the backend answers and the stored provider state are fetched together,
// and a poll that finishes after a newer one is dropped.
import { errorText } from "../../runtime/index";
import { applyPoll, initialCockpitState, type VexaCockpitState } from "./cockpit-state";
import { createPollGate } from "../../runtime/poll-order";
import type { PollAnswers } from "./poll-requests";

export interface CockpitPollerDeps {
  fetchAnswers: (nowMs: number) => Promise<PollAnswers>;
  loadProviderState: () => Promise<unknown>;
  onState: (state: VexaCockpitState) => void;
  now?: () => number;
  isHidden?: () => boolean;
}

export interface CockpitPoller {
  poll: () => Promise<void>;
  current: () => VexaCockpitState;
  stop: () => void;
}

export function createCockpitPoller(deps: CockpitPollerDeps): CockpitPoller {
  const now = deps.now ?? Date.now;
  const gate = createPollGate();
  let state = initialCockpitState();
  let stopped = false;
  const commit = (ticket: number, next: (previous: VexaCockpitState) => VexaCockpitState) => {
    if (stopped || !gate.accept(ticket)) return;
    state = next(state);
    deps.onState(state);
  };
  return {
    async poll() {
      if (stopped || deps.isHidden?.()) return;
      const ticket = gate.begin();
      try {
        const [answers, providerState] = await Promise.all([deps.fetchAnswers(now()), deps.loadProviderState().catch(() => null)]);
        commit(ticket, (previous) => applyPoll(previous, { answers, providerState, nowMs: now() }));
      } catch (error) {
        const message = errorText(error) || "Backend unreachable";
        commit(ticket, (previous) => ({ ...previous, isLive: false, syncError: message }));
      }
    },
    current: () => state,
    stop: () => {
      stopped = true;
    },
  };
}
