// A value made when it is first asked for, then kept. For the kept text
// formatters and the collator: the engine builds each from its locale data
// (a collator some 10 ms, a currency format a few), and made at module load
// they would all be paid before the first window shows anything, though the
// first screen uses none of them.
export function madeOnFirstUse<T>(make: () => T): () => T {
  let made: { value: T } | null = null;
  return () => {
    made ??= { value: make() };
    return made.value;
  };
}
