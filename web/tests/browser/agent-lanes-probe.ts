// A bare page for the execution-lane browser test: mounts the lane hook and
// publishes what it holds, plus the store and the lane operations, on the
// window for the test to drive.
import { h, render } from "preact";
import { pageExecutionLaneStore, updateLane, useExecutionLanes, LANES_KEY, LANES_LOCK } from "../../modules/agent-tracker-strip/index";

function Probe() {
  const [lanes, , extras] = useExecutionLanes();
  (window as unknown as Record<string, unknown>).__lanes = {
    branches: Object.fromEntries(lanes.lanes.filter((l) => l.branch !== null).map((l) => [l.id, l.branch])),
    pending: extras.pending,
    drafts: extras.drafts.length,
  };
  return null;
}

(window as unknown as Record<string, unknown>).__laneApi = { store: pageExecutionLaneStore, updateLane, LANES_KEY, LANES_LOCK };
const root = document.getElementById("root");
if (root) render(h(Probe, null), root);
