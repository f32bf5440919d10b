// Orders overlapping polls: ticks do not wait for each other, so a slow poll
// can finish after a newer one. Only an answer newer than the last applied
// one may replace the state.
export interface PollGate {
  begin(): number;
  accept(ticket: number): boolean;
}

export function createPollGate(): PollGate {
  let issued = 0;
  let applied = 0;
  return {
    begin: () => ++issued,
    accept(ticket) {
      if (ticket <= applied) return false;
      applied = ticket;
      return true;
    },
  };
}
