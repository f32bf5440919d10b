import { useEffect } from "preact/hooks";
import { hideMiniCockpit, installDragRegion, isDesktopShell, mountPage, toggleDetachedCockpit, toggleHaloCockpit } from "../runtime/index";
import { SurfaceErrorBoundary } from "../modules/ghost-surface-state/index";
import { useDriverPing } from "../modules/cockpit-surface-capabilities/index";
import { MiniBar } from "./mini/MiniBar";
import { ApertureForm, HorizonForm, PrismForm, PulseRailView, VectorForm, type MiniActions } from "./mini/MiniForms";
import { RAIL_TRAVERSAL_MS } from "./mini/mini-forms";
import { installMiniCockpitStyles } from "./mini/styles";
import { useMiniView, type MiniView } from "./mini/useMiniView";
import { useMiniWidth } from "./mini/useMiniWidth";
import { useRailPlayback } from "./mini/useRailPlayback";

// Mini cockpit bar: one line of spend, model, metrics and policy in the form
// the display preferences choose, sized to its content.

const actions: MiniActions = {
  onHalo: () => {
    if (isDesktopShell()) toggleHaloCockpit().catch((error) => console.error("HALO toggle failed:", error));
  },
  onFull: () => {
    if (isDesktopShell()) toggleDetachedCockpit().catch((error) => console.error("Full cockpit toggle failed:", error));
  },
  onHide: () => {
    if (!isDesktopShell()) {
      window.close();
      return;
    }
    hideMiniCockpit().catch((error) => console.error("Mini cockpit hide failed:", error));
  },
};

function FormContent({ view }: { view: MiniView }) {
  const v = view.formView;
  const ping = useDriverPing(view.driver, view.pingLight);
  switch (view.form) {
    case "aperture":
      return <ApertureForm v={v} a={actions} />;
    case "vector":
      return <VectorForm v={v} a={actions} />;
    case "horizon":
      return <HorizonForm v={v} a={actions} />;
    case "prism":
      return <PrismForm v={v} a={actions} />;
    default:
      return (
        <MiniBar
          modeMeta={v.modeMeta}
          pilot={{ visible: ping.visible, accent: view.driver.palette.accent, label: view.driver.label, pinging: ping.pulsing }}
          live={v.live}
          scope={view.chipText}
          scopeColour={view.scopeColour}
          lanes={view.lanes}
          banner={view.banner}
          chip={v.chip}
          onHalo={actions.onHalo}
          onFull={actions.onFull}
          onHide={actions.onHide}
        />
      );
  }
}

function MiniPage() {
  const view = useMiniView();
  const playing = useRailPlayback(view.rail, view.railMode);
  useEffect(() => installDragRegion(), []);
  useMiniWidth(view.width, playing !== null);

  const { shell } = view;
  const railOnly = view.railMode === "rail-only";
  const page = { width: "100%", height: "100%" };
  // Rail-only: the window shows the rail while it plays and nothing otherwise.
  if (railOnly && playing === null) {
    return (
      <div data-mini-page="true" data-app-mode={view.appMode} data-mini-bar={view.form} data-rail-idle="true" data-wanted-width={view.width} style={page} />
    );
  }
  const { core, mid, deep } = shell.alphas;
  return (
    <div data-mini-page="true" data-app-mode={view.appMode} data-wanted-width={view.width} style={page}>
      <div
        data-mini-bar={view.form}
        data-material={shell.material}
        class={["vexa-mini-shell", ...shell.classNames].join(" ")}
        style={{
          borderRadius: `${shell.borderRadius}px`,
          background: `linear-gradient(180deg, rgba(10,14,28,${core}) 0%, rgba(8,11,22,${mid}) 55%, rgba(5,8,18,${deep}) 100%)`,
          boxShadow: view.shellShadow === "" ? undefined : view.shellShadow,
        }}
      >
        {shell.scrim ? <div class="vexa-mini-scrim" style={{ backgroundImage: shell.scrim }} /> : null}
        {railOnly ? null : (
          <div class={`vexa-mini-content${playing ? " faded" : ""}`} style={shell.dampenDecoration ? { filter: "saturate(0.9)" } : undefined}>
            <FormContent view={view} />
          </div>
        )}
        {playing ? <PulseRailView rail={playing} durationMs={RAIL_TRAVERSAL_MS} /> : null}
      </div>
    </div>
  );
}

installMiniCockpitStyles();
(window as unknown as Record<string, unknown>).__VEXA_SURFACE_BOOTED__ = true;
mountPage(
  "mini-root",
  <SurfaceErrorBoundary heading="MINI ERROR">
    <MiniPage />
  </SurfaceErrorBoundary>,
);
