// The detached assistant page ("assistant" window of the shell).
import { SurfaceErrorBoundary, markSurfaceBooted, mountPage } from "../runtime/index";
import { DetachedAssistant } from "./page/DetachedAssistant";

markSurfaceBooted();

mountPage(
  "assistant-root",
  <SurfaceErrorBoundary heading="VEXA ASSISTANT RENDERING ERROR">
    <DetachedAssistant />
  </SurfaceErrorBoundary>,
);
