// A bare page for the live-state browser test: mounts the cockpit state hook
// and publishes what it holds on the window for the test to read.
import { h, render } from "preact";
import { useVexaCockpitState } from "../../modules/useVexaCockpitState/index";

function Probe() {
  const state = useVexaCockpitState();
  (window as unknown as Record<string, unknown>).__cockpitState = {
    isLive: state.isLive,
    lastSyncMs: state.lastSyncMs,
    syncError: state.syncError,
    staleness: state.staleness,
  };
  return null;
}

const root = document.getElementById("root");
if (root) render(h(Probe, null), root);
