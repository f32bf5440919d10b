// The window's logical size from the shell: read once at start, then from
// the framework's resized events; 240 x 240 until known.
import { useEffect, useState } from "preact/hooks";
import { onWindowLogicalResize, readWindowLogicalSize, releaseListener, type LogicalSize } from "../../runtime/index";

export const DEFAULT_HALO_SIZE: LogicalSize = Object.freeze({ width: 240, height: 240 });

export function useWindowLogicalSize(onResize?: () => void): LogicalSize {
  const [size, setSize] = useState<LogicalSize>(DEFAULT_HALO_SIZE);
  useEffect(() => {
    let alive = true;
    readWindowLogicalSize()
      .then((s) => alive && s && s.width > 0 && s.height > 0 && setSize(s))
      .catch(() => {});
    const registration = onWindowLogicalResize((s) => {
      if (!alive) return;
      setSize(s);
      onResize?.();
    });
    return () => {
      alive = false;
      void releaseListener(registration);
    };
  }, []);
  return size;
}
