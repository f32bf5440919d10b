// The detached assistant's window: its known logical size, the compact
// form (resized once on entry) and the material.
import { useEffect, useRef, useState } from "preact/hooks";
import { onWindowLogicalResize, readWindowLogicalSize, releaseListener, setWindowLogicalSize, type LogicalSize } from "../../runtime/index";
import { readKey, writeKey } from "../../modules/assistant-project-scope/index";
import { COMPACT_KEY, COMPACT_SIZE, FULL_SIZE, MATERIAL_KEY, readMaterial, sizeMatches, type Material } from "./detached-texts";

const OWN_RESIZE_MS = 1000;

export function useDetachedWindow() {
  const [size, setSize] = useState<LogicalSize | null>(null);
  const [sizeRead, setSizeRead] = useState(false);
  const [compact, setCompact] = useState(() => readKey(COMPACT_KEY) === "true");
  const [material, setMaterial] = useState<Material>(() => readMaterial(readKey(MATERIAL_KEY)));
  const compactResized = useRef(false);
  // Where the window settled after the page sized it for each form: the
  // shell keeps its own minimum size, so a form's size may not be reachable.
  const [settled, setSettled] = useState<Record<string, LogicalSize>>({});
  // Resize events soon after the page's own resize belong to it, not to the
  // operator (the window system may pass through sizes on the way).
  const ownResize = useRef<{ form: string; until: number } | null>(null);
  const observe = (s: LogicalSize) => {
    setSize(s);
    const own = ownResize.current;
    if (own && Date.now() <= own.until) setSettled((prev) => ({ ...prev, [own.form]: s }));
  };

  useEffect(() => writeKey(MATERIAL_KEY, material), [material]);
  useEffect(() => writeKey(COMPACT_KEY, String(compact)), [compact]);

  useEffect(() => {
    readWindowLogicalSize()
      .then((s) => s && setSize(s))
      .catch((e: unknown) => console.warn("Detached assistant size read failed:", e))
      .finally(() => setSizeRead(true));
    const listener = onWindowLogicalResize(observe).catch((e: unknown) => {
      console.warn("Detached assistant resize listener failed:", e);
      return null;
    });
    return () => void releaseListener(listener);
  }, []);

  const resizeTo = (target: { width: number; height: number }) => {
    ownResize.current = { form: target === COMPACT_SIZE ? "compact" : "full", until: Date.now() + OWN_RESIZE_MS };
    setWindowLogicalSize(target.width, target.height)
      .then(() => readWindowLogicalSize())
      .then((s) => s && observe(s))
      .catch((e: unknown) => console.warn("Detached assistant resize failed:", e));
  };

  // Entering the compact form resizes the window once; a later hand resize
  // is kept.
  useEffect(() => {
    if (!compact) {
      compactResized.current = false;
      return;
    }
    if (!sizeRead || compactResized.current) return;
    compactResized.current = true;
    if (!sizeMatches(size, COMPACT_SIZE)) resizeTo(COMPACT_SIZE);
  }, [compact, sizeRead]);

  const target = compact ? COMPACT_SIZE : FULL_SIZE;
  const reached = settled[compact ? "compact" : "full"] ?? null;
  return {
    size,
    compact,
    material,
    setMaterial,
    sizeMatchesForm: size === null || sizeMatches(size, target) || (reached !== null && sizeMatches(size, reached)),
    toggleCompact() {
      const next = !compact;
      compactResized.current = next;
      setCompact(next);
      resizeTo(next ? COMPACT_SIZE : FULL_SIZE);
    },
    resetSize: () => resizeTo(target),
  };
}
