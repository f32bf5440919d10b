// Toggling a detached surface from the main window: hidden or absent it
// opens (then the optional after-open step runs), visible it hides. Yields
// whether the surface is open afterwards. Outside the shell no window is
// visible, so the open operation (a no-op there) is what runs.
import { isSurfaceWindowVisible } from "../../runtime/index";

export type WindowOp = () => Promise<unknown>;

export async function toggleDetachedWindow(
  label: string,
  open: WindowOp,
  hide: WindowOp,
  afterOpen?: () => void,
  isVisible: (label: string) => Promise<boolean> = isSurfaceWindowVisible,
): Promise<boolean> {
  let visible = false;
  try {
    visible = await isVisible(label);
  } catch {
    visible = false;
  }
  if (visible) {
    await hide();
    return false;
  }
  await open();
  afterOpen?.();
  return true;
}
