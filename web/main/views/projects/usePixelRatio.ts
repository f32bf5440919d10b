// The ratio the canvas maps are drawn at: the device's, capped at 2 (a
// sharper backing store costs memory and frame time nobody sees). A zoom or
// a move to another screen changes it.
import { useEffect, useState } from "preact/hooks";

const CAP = 2;

const pixelRatio = () => Math.min(CAP, typeof devicePixelRatio === "number" && devicePixelRatio > 0 ? devicePixelRatio : 1);

// The query whose answer flips exactly when the capped ratio changes: at the
// cap, any ratio from the cap up draws the same, so only falling below it
// counts; under it, any move away from the current ratio.
const changeQuery = (ratio: number) => (ratio >= CAP ? `(min-resolution: ${CAP}dppx)` : `(resolution: ${ratio}dppx)`);

export function usePixelRatio(): number {
  const [ratio, setRatio] = useState(pixelRatio);
  useEffect(() => {
    if (typeof matchMedia !== "function") return;
    // A change between the render and this effect would leave the query
    // asking about a ratio already gone.
    if (pixelRatio() !== ratio) {
      setRatio(pixelRatio());
      return;
    }
    const query = matchMedia(changeQuery(ratio));
    const update = () => setRatio(pixelRatio());
    query.addEventListener("change", update);
    return () => query.removeEventListener("change", update);
  }, [ratio]);
  return ratio;
}
