// Answers to repeated requests can arrive out of order (a slow poll after a
// fresh one). Each request takes a number; an answer is applied only when no
// newer one has been applied already.
export interface AnswerOrder {
  next(): number;
  accept(ticket: number): boolean;
}

export function createAnswerOrder(): AnswerOrder {
  let issued = 0;
  let applied = 0;
  return {
    next: () => ++issued,
    accept(ticket) {
      if (ticket <= applied) return false;
      applied = ticket;
      return true;
    },
  };
}
