// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import { FakeChannel, installPageFakes, removePageFakes, type PageFakes } from "../../tests/unit-support/page-fakes";
import { CONTEXT_CHANNEL } from "../../modules/assistant-project-scope/index";

const shell = vi.hoisted(() => ({ snapshots: [] as Record<string, unknown>[] }));

vi.mock("../../runtime/index", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../runtime/index")>()),
  setAssistantContextSnapshot: async (snapshot: Record<string, unknown>) => {
    shell.snapshots.push(snapshot);
    return null;
  },
}));

const { useAssistantContextPublisher } = await import("./assistant-context");

let page: PageFakes;

function Probe({ view }: { view: string }) {
  useAssistantContextPublisher(view, "live");
  return null;
}

const channel = () => FakeChannel.named(CONTEXT_CHANNEL);

beforeEach(() => {
  vi.useFakeTimers();
  shell.snapshots = [];
  page = installPageFakes();
});

afterEach(() => {
  removePageFakes(page);
  vi.useRealTimers();
});

describe("the main window's context publisher", () => {
  it("publishes once at mount with the channel open, on every view change, and every 2 s only while shown", () => {
    act(() => render(<Probe view="burn" />, page.root));
    expect(shell.snapshots).toHaveLength(1);
    expect(channel().posted).toHaveLength(1);
    act(() => render(<Probe view="limits" />, page.root));
    expect(shell.snapshots.at(-1)).toMatchObject({ current_page: "limits" });
    vi.advanceTimersByTime(2000);
    expect(shell.snapshots).toHaveLength(3);

    page.setVisibility("hidden");
    document.dispatchEvent(new Event("visibilitychange"));
    expect(shell.snapshots).toHaveLength(4);
    expect(shell.snapshots.at(-1)).toMatchObject({ visibility_state: "hidden" });
    vi.advanceTimersByTime(10_000);
    expect(shell.snapshots).toHaveLength(4);
    channel().deliver({ type: "request-snapshot" });
    expect(shell.snapshots).toHaveLength(5);
  });
});
