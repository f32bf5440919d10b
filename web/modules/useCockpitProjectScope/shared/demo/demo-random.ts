// Deterministic demo randomness: the same seed text gives the same figures in
// every window. 32-bit FNV-1a of the seed text is the start state; each draw
// is one step of the linear congruential generator modulo 2^32.
const FNV_OFFSET = 2166136261;
const FNV_PRIME = 16777619;

export function fnv1a32(text: string): number {
  let hash = FNV_OFFSET;
  for (let i = 0; i < text.length; i += 1) {
    hash ^= text.charCodeAt(i);
    hash = Math.imul(hash, FNV_PRIME) >>> 0;
  }
  return hash >>> 0;
}

export function lcgStep(state: number): number {
  const s = state >>> 0 === 0 ? 1 : state >>> 0;
  return (Math.imul(s, 1664525) + 1013904223) >>> 0;
}

export interface DemoRandom {
  next(): number;
  state(): number;
}

// Draws lie in [0, 1); a zero state counts as 1 so the sequence never sticks.
export function demoRandom(seed: string | number): DemoRandom {
  let state = typeof seed === "number" ? seed >>> 0 : fnv1a32(seed);
  return {
    next() {
      state = lcgStep(state);
      return state / 4294967296;
    },
    state: () => state,
  };
}
