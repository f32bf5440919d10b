// Runs a piece of motion only while its element shows on screen: `start`
// begins it and answers its stop. A panel scrolled out of the window draws
// frames nobody sees, and each one still marks the page for a repaint.
// Without an intersection observer (unit tests) the motion runs throughout.
export type StartMotion = () => () => void;

export function whileOnScreen(
  element: Element,
  start: StartMotion,
  Observer: typeof IntersectionObserver | null = globalThis.IntersectionObserver ?? null,
): () => void {
  if (!Observer) return start();
  let stop: (() => void) | null = null;
  const observer = new Observer((entries) => {
    const shown = entries[entries.length - 1]?.isIntersecting ?? false;
    if (shown && !stop) stop = start();
    else if (!shown && stop) {
      stop();
      stop = null;
    }
  });
  observer.observe(element);
  return () => {
    observer.disconnect();
    stop?.();
    stop = null;
  };
}
