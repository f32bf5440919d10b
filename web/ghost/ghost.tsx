import { markSurfaceBooted, mountPage } from "../runtime/index";
import { SurfaceErrorBoundary } from "./surface-state/index";
import { GhostPage } from "./page/GhostPage";

// Ghost readout window.
markSurfaceBooted();
mountPage(
  "ghost-root",
  <SurfaceErrorBoundary heading="GHOST ERROR">
    <GhostPage />
  </SurfaceErrorBoundary>,
);
