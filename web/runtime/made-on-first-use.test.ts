import { describe, expect, it } from "vitest";
import { madeOnFirstUse } from "./made-on-first-use";

describe("madeOnFirstUse", () => {
  it("makes nothing until asked, then makes once and keeps what it made", () => {
    let made = 0;
    const formatter = madeOnFirstUse(() => ({ serial: ++made }));
    expect(made).toBe(0);
    const first = formatter();
    expect(formatter()).toBe(first);
    expect(made).toBe(1);
  });

  it("keeps a falsy value instead of making it again", () => {
    let made = 0;
    const nothing = madeOnFirstUse(() => {
      made += 1;
      return 0;
    });
    expect([nothing(), nothing()]).toEqual([0, 0]);
    expect(made).toBe(1);
  });
});
