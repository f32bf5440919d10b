// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { askFirstPinStatus, renderAfterFirstAnswer } from "./first-pin-status";
import type { PinStatusResult } from "./pin-client";
import { UNLOCK_LIFETIME_MS } from "./vault-unlock";

const NOW = 1_800_000_000_000;
const ANSWER: PinStatusResult = { ok: true, status: "ok", pinSet: true, lockedSeconds: 0 };

afterEach(() => {
  vi.useRealTimers();
  localStorage.clear();
});

describe("askFirstPinStatus", () => {
  it.each([
    { name: "no remembered pass", stored: null, asks: true },
    { name: "a remembered pass", stored: { unlocked_until: NOW + 60_000 }, asks: false },
    { name: "an expired pass", stored: { unlocked_until: NOW - 1 }, asks: true },
    { name: "a pass longer than a pass can last", stored: { unlocked_until: NOW + UNLOCK_LIFETIME_MS + 1 }, asks: true },
  ])("with $name asks: $asks", async ({ stored, asks }) => {
    if (stored) localStorage.setItem("vexa_vault_authenticated", JSON.stringify(stored));
    const fetchPinStatus = vi.fn(async () => ANSWER);
    const first = askFirstPinStatus(NOW, { fetchPinStatus });
    expect(fetchPinStatus).toHaveBeenCalledTimes(asks ? 1 : 0);
    expect(first === null).toBe(!asks);
    if (first) expect(await first).toEqual(ANSWER);
  });
});

describe("renderAfterFirstAnswer", () => {
  // Each case: how the first answer goes, and how many renders there are
  // before the bound passes and after it.
  const cases: Array<{
    name: string;
    first: (settle: { resolve: () => void; reject: () => void }) => void;
    asked: boolean;
    beforeBound: number;
    afterBound: number;
  }> = [
    { name: "nothing was asked", first: () => {}, asked: false, beforeBound: 1, afterBound: 1 },
    { name: "the answer comes in time", first: ({ resolve }) => resolve(), asked: true, beforeBound: 1, afterBound: 1 },
    { name: "the request fails in time", first: ({ reject }) => reject(), asked: true, beforeBound: 1, afterBound: 1 },
    { name: "no answer comes", first: () => {}, asked: true, beforeBound: 0, afterBound: 1 },
  ];
  it.each(cases)("renders once when $name", async ({ first, asked, beforeBound, afterBound }) => {
    vi.useFakeTimers();
    let settle = { resolve: () => {}, reject: () => {} };
    const answer = new Promise<void>((resolve, reject) => {
      settle = { resolve, reject };
    });
    answer.catch(() => {});
    const render = vi.fn();
    renderAfterFirstAnswer(asked ? answer : null, render, 50);
    first(settle);
    await vi.advanceTimersByTimeAsync(49);
    expect(render).toHaveBeenCalledTimes(beforeBound);
    await vi.advanceTimersByTimeAsync(1);
    expect(render).toHaveBeenCalledTimes(afterBound);
    settle.resolve();
    await vi.advanceTimersByTimeAsync(1000);
    expect(render).toHaveBeenCalledTimes(1);
  });
});
