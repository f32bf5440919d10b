// A bare page for the Ghost browser test: mounts the Ghost page and lets
// the test unmount it, so it can check that nothing keeps running.
import { h, render } from "preact";
import { GhostPage } from "../../ghost/page/GhostPage";

const root = document.getElementById("root");
if (root) {
  render(h(GhostPage, null), root);
  (window as unknown as Record<string, unknown>).__unmountGhost = () => render(null, root);
}
