// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import { installPageFakes, removePageFakes, type PageFakes } from "../../tests/unit-support/page-fakes";
import type { DashboardSelection, ViewSelection } from "../core/view-inputs";

vi.mock("../../runtime/index", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../runtime/index")>()),
  setAssistantContextSnapshot: async () => null,
}));

const { useNavigation } = await import("./useNavigation");
const { HeroMetrics } = await import("../dashboard/HeroMetrics");

const noDashboardChoices = {} as DashboardSelection;

interface Window_ {
  view: string;
  selection: ViewSelection;
  openPlans: () => void;
}

// The root as far as the plans hand-off goes: the hero block is drawn only
// on the dashboard and only once `drawn` says its frame came.
function Root({ appMode, drawn, out }: { appMode: string; drawn: boolean; out: Window_ }) {
  const [view, selection, openPlans] = useNavigation(appMode, noDashboardChoices);
  Object.assign(out, { view, selection, openPlans });
  if (view !== "dashboard" || !drawn) return <div class="elsewhere" />;
  return (
    <HeroMetrics
      appMode={appMode}
      liveRPM={null}
      liveTPM={null}
      liveLatency={null}
      liveThreat={5}
      totalRequests={null}
      totalSpend={null}
      dailySpend={null}
      monthSpend={null}
      frontierPlansRequested={selection.frontierPlansRequested}
      onFrontierPlansTaken={selection.takeFrontierPlansRequest}
    />
  );
}

let page: PageFakes;
const out = {} as Window_;
const draw = (appMode: string, drawn: boolean) => act(() => render(<Root appMode={appMode} drawn={drawn} out={out} />, page.root));
const editorShown = () => page.root.querySelector(".plan-editor") !== null;

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
  page = installPageFakes();
});

afterEach(() => {
  removePageFakes(page);
  vi.useRealTimers();
});

describe("the top bar's way to the Zodovira plans", () => {
  it("opens the editor when the dashboard draws late, once, and not again on a later visit", () => {
    draw("live", false);
    act(() => out.selection.navigate("analysis"));
    act(() => out.openPlans());
    expect(out.view).toBe("dashboard");
    // A slow first frame: every timer the page set has long run out.
    act(() => {
      vi.advanceTimersByTime(5_000);
    });
    draw("live", true);
    expect(editorShown()).toBe(true);

    act(() => out.selection.navigate("analysis"));
    act(() => {
      vi.advanceTimersByTime(5_000);
    });
    act(() => out.selection.navigate("dashboard"));
    expect(editorShown()).toBe(false);
  });

  it("opens the editor at once when the dashboard is already shown", () => {
    draw("live", true);
    act(() => out.openPlans());
    expect(editorShown()).toBe(true);
  });

  it("leaves a request the dashboard never took behind when the user moves on", () => {
    draw("live", false);
    act(() => out.selection.navigate("analysis"));
    act(() => out.openPlans());
    act(() => out.selection.navigate("burn"));
    act(() => {
      vi.advanceTimersByTime(5_000);
    });
    draw("live", true);
    act(() => out.selection.navigate("dashboard"));
    expect(editorShown()).toBe(false);
  });

  it("does nothing in the showcase mode", () => {
    draw("showcase", true);
    act(() => out.selection.navigate("analysis"));
    act(() => out.openPlans());
    act(() => {
      vi.advanceTimersByTime(5_000);
    });
    expect(out.view).toBe("analysis");
    expect(editorShown()).toBe(false);
  });

  it("asks Billing for its own editor at once, without leaving it", () => {
    const asked: number[] = [];
    const count = () => asked.push(1);
    window.addEventListener("open-frontier-plans", count);
    try {
      draw("live", true);
      act(() => out.selection.navigate("billing"));
      act(() => out.openPlans());
      expect(asked).toHaveLength(1);
      expect(out.view).toBe("billing");
    } finally {
      window.removeEventListener("open-frontier-plans", count);
    }
  });
});
