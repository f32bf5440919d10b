// Shared runtime module: the UI library and the page runtime live here so
// that every page loads them once.
import { render, type ComponentChild } from "preact";

export type AppMode = "live" | "showcase" | "sandbox";

export function mountPage(rootId: string, node: ComponentChild): void {
  const root = document.getElementById(rootId);
  if (root) render(node, root);
}
