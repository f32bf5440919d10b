// A project's shape with its logo (or its icon) inside, for the DOM parts.
import { useState } from "preact/hooks";
import { clipPath } from "./shapes";

export function Emblem({ shape, icon, logo, color, size = 36 }: { shape: string; icon: string; logo?: unknown; color: string; size?: number }) {
  const [failed, setFailed] = useState<string | null>(null);
  const url = typeof logo === "string" && logo !== "" && logo !== failed ? logo : null;
  return (
    <span
      class="nexus-emblem"
      aria-hidden="true"
      style={{ width: `${size}px`, height: `${size}px`, clipPath: clipPath(shape), background: `${color}55`, fontSize: `${Math.round(size * 0.5)}px` }}
    >
      {url ? <img src={url} alt="" onError={() => setFailed(url)} /> : icon}
    </span>
  );
}
