// The main window's in-app cockpit: the Strip in the frame and the HUD over
// it, both fed from the root's records. The root holds the display
// preferences and project scope, which the Control Center edits.
import { hideDetachedCockpit, hideMiniCockpit, isDesktopShell, openDetachedCockpit, openMiniCockpit } from "../../runtime/index";
import type { CockpitDisplayPrefs, ProjectScopeView } from "../../modules/useCockpitProjectScope/index";
import { usePageVisible } from "../../runtime/index";
import { CockpitHud } from "./CockpitHud";
import { CockpitStrip } from "./CockpitStrip";
import { cockpitInputs, type CockpitInputSource } from "./cockpit-inputs";
import { surfaceCells } from "./surface-cells";
import { COCKPIT_STYLES } from "./styles";
import { toggleDetachedWindow } from "./window-toggle";

export interface InAppCockpitProps {
  source: CockpitInputSource;
  stripVisible: boolean;
  hudOpen: boolean;
  setHudOpen(open: boolean): void;
  prefs: CockpitDisplayPrefs;
  projectScope: ProjectScopeView;
}

export function InAppCockpit({ source, stripVisible, hudOpen, setHudOpen, prefs, projectScope }: InAppCockpitProps) {
  const visible = usePageVisible();
  const input = cockpitInputs(source);
  const shell = isDesktopShell();
  const openMini = shell
    ? () =>
        void toggleDetachedWindow("cockpit-mini", openMiniCockpit, hideMiniCockpit, () => setHudOpen(false)).catch((error) =>
          console.error("Mini cockpit open failed:", error),
        )
    : undefined;
  const openFull = shell
    ? () =>
        void toggleDetachedWindow("cockpit", openDetachedCockpit, hideDetachedCockpit).catch((error) => console.error("Detached cockpit toggle failed:", error))
    : undefined;
  return (
    <>
      <style>{COCKPIT_STYLES}</style>
      {stripVisible ? (
        <section class="cockpit-strip-block">
          <div class="strip-caption">
            <span>COCKPIT STRIP</span>
            <span>STRIP → HUD · MINI / FULL → DETACH</span>
          </div>
          <CockpitStrip
            input={input}
            cells={surfaceCells("strip", input, prefs, projectScope)}
            motion={visible}
            onOpenHud={() => setHudOpen(true)}
            onOpenMini={openMini}
            onOpenFull={openFull}
          />
        </section>
      ) : null}
      <CockpitHud
        input={input}
        cells={hudOpen ? surfaceCells("hud", input, prefs, projectScope) : null}
        open={hudOpen}
        motion={visible}
        onClose={() => setHudOpen(false)}
      />
    </>
  );
}
