// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import { AgentOpsPanel } from "./AgentOpsPanel";
import { domRoot } from "../../tests/unit-support/dom-root";

let fetchMock: ReturnType<typeof vi.fn>;

beforeEach(() => {
  localStorage.clear();
  fetchMock = vi.fn(async () => ({ ok: true, status: 200, json: async () => ({ ok: true, available: true, items: [] }) }));
  vi.stubGlobal("fetch", fetchMock);
});

afterEach(() => {
  vi.unstubAllGlobals();
});

const root = domRoot();

const flush = () => act(async () => await new Promise((r) => setTimeout(r, 0)));

describe("Agent Ops panel", () => {
  it("outside Live shows demonstration usage and asks for nothing", async () => {
    await act(() => render(<AgentOpsPanel liveTelemetryEnabled={false} onNav={() => {}} />, root()));
    await flush();
    expect(root().textContent).toContain("Agent activity is real local data — switch to Live to see it.");
    const codex = root().querySelector('[data-tracker="codex"] [data-testid="tracker-source"]');
    expect(codex?.textContent).toBe("DEMO");
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it("with no activity yet offers to connect an agent", async () => {
    const onNav = vi.fn();
    await act(() => render(<AgentOpsPanel liveTelemetryEnabled={true} onNav={onNav} usage={{}} />, root()));
    await flush();
    expect(String(fetchMock.mock.calls[0][0])).toMatch(/\/agent-activity\/overview$/);
    expect(root().textContent).toContain("Pick up where your agent left off");
    const connect = root().querySelector<HTMLButtonElement>('[data-testid="connect-agent"]');
    await act(() => connect?.click());
    expect(onNav).toHaveBeenCalledWith("give_to_agent");
  });
});
