// A bare page for the panel glow's browser test: the trajectory panel twice,
// at the size and state the address asks for, once with its CSS glow and
// once with the glow drawn into a canvas as on the CPU path, one above the
// other on the scene's backdrop; and the comparison of two screenshots.
// With holder=1 the drawn glow's canvas sits in a holder wrapped around the
// panel, as beside a panel that clips what overflows it.
import { render } from "preact";
import { useRef } from "preact/hooks";
import { PanelGlow } from "../../main/views/burn/PanelGlow";
import { BURN_STYLES, ORBIT_GLOW, ORBIT_HOT_GLOW } from "../../main/views/burn/styles";

const query = new URLSearchParams(location.search);
const width = Number(query.get("w") ?? 600);
const height = Number(query.get("h") ?? 300);
const hot = query.get("hot") === "1";
const left = Number(query.get("x") ?? 40);
const inHolder = query.get("holder") === "1";

function Panel({ drawn }: { drawn: boolean }) {
  const panel = useRef<HTMLElement>(null);
  const holder = useRef<HTMLDivElement>(null);
  const glow = hot ? ORBIT_HOT_GLOW : ORBIT_GLOW;
  const held = drawn && inHolder;
  const section = (
    <section
      ref={panel}
      data-testid={drawn ? "drawn" : "css"}
      class={`orbit-panel${hot ? " hot" : ""}${drawn ? " glow-drawn" : ""}`}
      style={{ width: `${width}px`, height: `${height}px`, boxSizing: "border-box", ...(held ? { overflow: "hidden" } : {}) }}
    >
      {drawn && !held ? <PanelGlow panel={panel} glow={glow} /> : null}
    </section>
  );
  return (
    // A whole number of pixels high, so both panels lie at the same fraction of a pixel.
    <div style={{ padding: `40px 40px 0 ${left}px`, height: `${Math.ceil(height) + 80}px`, boxSizing: "border-box" }}>
      {held ? (
        <div ref={holder} style={{ position: "relative" }}>
          <PanelGlow panel={panel} holder={holder} glow={glow} />
          {section}
        </div>
      ) : (
        section
      )}
    </div>
  );
}

function Page() {
  return (
    <>
      <style>{`body{margin:0;background:#07040F}:root{--violet-l20b:rgba(167,139,250,.2);--red-900:#7F1D1D}${BURN_STYLES}`}</style>
      <Panel drawn={false} />
      <Panel drawn={true} />
    </>
  );
}

export interface PictureDifference {
  channels: number;
  differing: number;
  beyondTwo: number;
  largest: number;
  // Channels off the backdrop in the first picture: what the glow shows.
  shown: number;
}

async function pixels(png: string): Promise<ImageData> {
  const image = new Image();
  image.src = `data:image/png;base64,${png}`;
  await image.decode();
  const canvas = document.createElement("canvas");
  canvas.width = image.width;
  canvas.height = image.height;
  const ctx = canvas.getContext("2d");
  if (!ctx) throw new Error("no 2D context");
  ctx.drawImage(image, 0, 0);
  return ctx.getImageData(0, 0, image.width, image.height);
}

async function compare(first: string, second: string): Promise<PictureDifference> {
  const [a, b] = await Promise.all([pixels(first), pixels(second)]);
  if (a.width !== b.width || a.height !== b.height) throw new Error("the pictures differ in size");
  const backdrop = [7, 4, 15, 255];
  let differing = 0;
  let beyondTwo = 0;
  let largest = 0;
  let shown = 0;
  for (let i = 0; i < a.data.length; i++) {
    const d = Math.abs(a.data[i] - b.data[i]);
    if (d > 0) differing++;
    if (d > 2) beyondTwo++;
    largest = Math.max(largest, d);
    if (a.data[i] !== backdrop[i % 4]) shown++;
  }
  return { channels: a.data.length, differing, beyondTwo, largest, shown };
}

render(<Page />, document.getElementById("root") as HTMLElement);
(window as unknown as Record<string, unknown>).__glowCompare = compare;
