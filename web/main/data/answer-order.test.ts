import { describe, expect, it } from "vitest";
import { createAnswerOrder } from "./answer-order";

describe("answer order", () => {
  it("drops an answer older than the newest applied", () => {
    const order = createAnswerOrder();
    const slow = order.next();
    const fresh = order.next();
    expect(order.accept(fresh)).toBe(true);
    expect(order.accept(slow)).toBe(false);
    expect(order.accept(order.next())).toBe(true);
  });
});
