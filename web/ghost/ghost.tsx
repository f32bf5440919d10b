import { markSurfaceBooted, mountPage } from "../runtime/index";
import { publishFrontendIdentity } from "../modules/vexa-doctor-snapshot/index";
import { SurfaceErrorBoundary } from "../modules/ghost-surface-state/index";
import { GhostPage } from "./page/GhostPage";

// Ghost readout window.
markSurfaceBooted();
publishFrontendIdentity(window as unknown as Record<string, unknown>, { source: "ghost_surface_frontend_identity_marker" });
mountPage(
  "ghost-root",
  <SurfaceErrorBoundary heading="GHOST ERROR">
    <GhostPage />
  </SurfaceErrorBoundary>,
);
