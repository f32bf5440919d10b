// What a user sees wrong on a rendered page, read in the page itself
// (page.evaluate(findViewFaults, options)): pictographs drawn by a font stack
// without the bundled emoji face, values cut by their box, toasts and banners
// lying over another control's text, text outside the shared font stacks,
// canvas text asked for in a font the canvas refused, and a first heading
// below the fold.
// Each fault is one line naming the element, so a failure reads as a list.
export function findViewFaults({ emojiFamily, fontTokens = [], headingRoot = null, abbreviated = [], overlays = [], viewportOnly = false, mustShow = [] }) {
  const faults = [];
  const pictograph = /\p{Extended_Pictographic}/u;
  const visible = (el) => {
    const r = el.getBoundingClientRect();
    if (r.width === 0 || r.height === 0) return false;
    for (let e = el; e; e = e.parentElement) {
      const s = getComputedStyle(e);
      if (s.display === "none" || s.visibility === "hidden" || Number(s.opacity) === 0) return false;
    }
    return true;
  };
  // A window the shell grows before showing more (the collapsed cockpit)
  // shows only what lies inside it.
  const inViewport = (el) => {
    const r = el.getBoundingClientRect();
    return r.right > 0 && r.bottom > 0 && r.left < innerWidth && r.top < innerHeight;
  };
  const name = (el) => {
    const cls = typeof el.className === "string" && el.className.trim() ? `.${el.className.trim().split(/\s+/).join(".")}` : "";
    const text = (el.textContent ?? "").trim().replace(/\s+/g, " ").slice(0, 40);
    return `${el.tagName.toLowerCase()}${cls} "${text}"`;
  };
  const ownText = (el) =>
    [...el.childNodes]
      .filter((n) => n.nodeType === Node.TEXT_NODE)
      .map((n) => n.textContent)
      .join("")
      .trim();

  // Text is drawn in one of the bundle's shared stacks; any other stack is
  // a browser default (a system face) or a hand-written one that misses the
  // emoji face or the text face.
  const stackKey = (s) =>
    s
      .replace(/["']/g, "")
      .replace(/\s*,\s*/g, ",")
      .trim();
  const rootStyle = getComputedStyle(document.documentElement);
  const stacks = fontTokens.map((t) => stackKey(rootStyle.getPropertyValue(t))).filter(Boolean);

  // A canvas keeps its old font when given one it cannot parse (a custom
  // property, say), so every later label is drawn in whatever came before.
  for (const font of window.__refusedCanvasFonts ?? []) faults.push(`canvas font refused: ${font}`);
  window.__refusedCanvasFonts?.clear();

  const all = [...document.body.querySelectorAll("*")].filter((el) => !(el instanceof SVGElement) || el instanceof SVGTextElement);
  for (const el of all) {
    const text = ownText(el);
    if (!text || !visible(el)) continue;
    // A glyph the text faces lack is drawn by the first face in the stack
    // that has it: without the bundled face, a machine without an emoji font
    // draws an empty box.
    if (pictograph.test(text) && !getComputedStyle(el).fontFamily.includes(emojiFamily)) {
      faults.push(`emoji without the emoji face: ${name(el)} (${getComputedStyle(el).fontFamily})`);
    }
    if (stacks.length > 0 && !stacks.includes(stackKey(getComputedStyle(el).fontFamily))) {
      faults.push(`text outside the shared font stacks: ${name(el)} (${getComputedStyle(el).fontFamily})`);
    }
    // A value cut by its own box (an ellipsis or a hidden overflow), unless
    // it is one the product shortens on purpose.
    const s = getComputedStyle(el);
    const clips = s.overflowX !== "visible" || s.textOverflow === "ellipsis";
    // `abbreviated` names the values the product shortens on purpose, each
    // only once its box has reached the width it is allowed to keep.
    const allowed = abbreviated.some(({ selector, minBox = 0 }) => el.closest(selector) && el.clientWidth >= minBox);
    if (clips && el.scrollWidth > el.clientWidth + 1 && !allowed && (!viewportOnly || inViewport(el))) {
      faults.push(`clipped: ${name(el)} (${el.clientWidth}px box, ${el.scrollWidth}px text)`);
    }
  }

  // Another control's text under a toast or banner: the point at the
  // middle of the text answers with the overlay instead.
  // A sticky bar keeps its own place in the flow; only what floats over the
  // page (fixed or absolute) can hide another control's text.
  const positioned = (el) => ["fixed", "absolute"].includes(getComputedStyle(el).position);
  const overlayEls = overlays.flatMap((sel) => [...document.querySelectorAll(sel)]).filter((el) => visible(el) && positioned(el));
  if (overlayEls.length > 0) {
    for (const el of all) {
      if (!ownText(el) || !visible(el) || overlayEls.some((o) => o.contains(el) || el.contains(o))) continue;
      const r = el.getBoundingClientRect();
      // Any part of the text under an overlay drawn above it, not only its
      // middle: a toast over the end of a value hides it as well.
      const over = overlayEls.find((o) => {
        const q = o.getBoundingClientRect();
        const left = Math.max(r.left, q.left, 0);
        const right = Math.min(r.right, q.right, innerWidth);
        const top = Math.max(r.top, q.top, 0);
        const bottom = Math.min(r.bottom, q.bottom, innerHeight);
        if (right - left < 1 || bottom - top < 1) return false;
        const hit = document.elementFromPoint((left + right) / 2, (top + bottom) / 2);
        return hit !== null && o.contains(hit);
      });
      if (over) faults.push(`covered: ${name(el)} under ${name(over)}`);
    }
  }

  // Controls a window exists for (a small window's prompt box) lie wholly
  // inside it and uncovered, whatever else the window holds.
  for (const selector of mustShow) {
    const el = document.querySelector(selector);
    if (!el || !visible(el)) {
      faults.push(`missing: ${selector}`);
      continue;
    }
    const r = el.getBoundingClientRect();
    if (r.top < 0 || r.left < 0 || r.bottom > innerHeight || r.right > innerWidth) {
      faults.push(`out of the window: ${selector} at ${Math.round(r.top)}..${Math.round(r.bottom)}px of ${innerHeight}px`);
      continue;
    }
    const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    if (top && !el.contains(top)) faults.push(`covered: ${selector} under ${name(top)}`);
  }

  if (headingRoot) {
    const root = document.querySelector(headingRoot);
    const heading = root && [...root.querySelectorAll("h1,h2,h3")].find(visible);
    if (!heading) faults.push(`no visible heading in ${headingRoot}`);
    else if (heading.getBoundingClientRect().top + window.scrollY >= innerHeight) {
      faults.push(
        `first heading below the fold: ${name(heading)} at ${Math.round(heading.getBoundingClientRect().top + window.scrollY)}px of ${innerHeight}px`,
      );
    }
  }
  return faults;
}

// Every heading of a view brought into view as a jump to it would
// (scrollIntoView, block start) must land where it can be read: not under a
// strip that stays at the top of the window. Strips fold and the page's
// scroll padding settles a few frames after the scroll, so each heading gets
// a bounded number of frames to come clear.
export async function findHeadingsCoveredWhenScrolledTo({ headingRoot, frames = 12 }) {
  const faults = [];
  const frame = () => new Promise((done) => requestAnimationFrame(() => done()));
  const root = document.querySelector(headingRoot);
  const visible = (el) => {
    const r = el.getBoundingClientRect();
    return r.width > 0 && r.height > 0 && getComputedStyle(el).visibility !== "hidden";
  };
  const headings = root ? [...root.querySelectorAll("h1,h2,h3")].filter(visible) : [];
  const coverOf = (h) => {
    const r = h.getBoundingClientRect();
    const x = r.left + Math.min(r.width / 2, 24);
    const y = r.top + r.height / 2;
    if (x < 0 || y < 0 || x >= innerWidth || y >= innerHeight) return null;
    const top = document.elementFromPoint(x, y);
    return !top || h.contains(top) || top.contains(h) ? null : top;
  };
  for (const h of headings) {
    h.scrollIntoView({ block: "start" });
    let cover = coverOf(h);
    for (let i = 0; cover && i < frames; i++) {
      await frame();
      cover = coverOf(h);
    }
    if (cover) {
      const text = (el) => (el.textContent ?? "").trim().replace(/\s+/g, " ").slice(0, 40);
      const over = cover.closest("section,header,aside,div") ?? cover;
      faults.push(
        `covered when scrolled to: ${h.tagName.toLowerCase()} "${text(h)}" under ${over.tagName.toLowerCase()}.${String(over.className).trim().split(/\s+/).join(".")} "${text(over)}"`,
      );
    }
  }
  window.scrollTo(0, 0);
  return faults;
}

// Before a page loads (page.addInitScript(watchCanvasFonts)): records each
// font a 2D canvas was asked for and refused, for findViewFaults.
export function watchCanvasFonts() {
  const refused = new Set();
  window.__refusedCanvasFonts = refused;
  const proto = CanvasRenderingContext2D.prototype;
  const { get, set } = Object.getOwnPropertyDescriptor(proto, "font");
  const probe = document.createElement("canvas").getContext("2d");
  const SENTINEL = "1px vexa-refused-font-probe";
  Object.defineProperty(proto, "font", {
    configurable: true,
    get() {
      return get.call(this);
    },
    set(value) {
      set.call(probe, SENTINEL);
      const before = get.call(probe);
      set.call(probe, value);
      if (get.call(probe) === before) refused.add(String(value));
      set.call(this, value);
    },
  });
}
