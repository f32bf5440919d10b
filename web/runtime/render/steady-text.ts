// Preact compares a text child with the one it replaces only when the old one
// is truthy, so every render writes an empty text or a 0 into its node again,
// equal as it is. The engine takes each such write as new text: the node is
// laid out and repainted, and on a page whose clocks re-render it every
// second that is a repaint every second for nothing. This hook gives those
// text children a value that compares as the old one did: a number becomes
// its own text (non-empty, so truthy), and every empty text the one shared
// empty string object, which is truthy and identical from render to render.
// The node's text stays what it was.
import { options, type VNode } from "preact";

// A String object, not a primitive: truthy, and the same one every time.
const EMPTY_TEXT = new String("") as unknown as string;

type VNodeHook = (vnode: VNode) => void;
const STEADY = Symbol.for("vexa.steadyText");

function steadyText(vnode: VNode): void {
  if (vnode.type !== null) return;
  const text = vnode.props as unknown;
  if (text === "") (vnode as { props: unknown }).props = EMPTY_TEXT;
  else if (typeof text === "number" || typeof text === "bigint") (vnode as { props: unknown }).props = String(text);
}

// Installs the hook once per page, after whatever hook is there already.
export function keepEqualTextUntouched(): void {
  const previous = options.vnode as (VNodeHook & { [STEADY]?: true }) | undefined;
  if (previous?.[STEADY]) return;
  const hook: VNodeHook & { [STEADY]?: true } = (vnode) => {
    steadyText(vnode);
    previous?.(vnode);
  };
  hook[STEADY] = true;
  options.vnode = hook;
}
