// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import * as bridge from "./index";
import { fakeShim, installShim } from "./test-shim";

afterEach(() => installShim(undefined));

// Every command wrapper with arguments to call it with, the command it must
// reach and the argument object it must send.
const plainWrappers: Array<[keyof typeof bridge, unknown[], string, Record<string, unknown>]> = [
  ["loadCockpitPrefs", [], "load_cockpit_prefs", {}],
  ["saveCockpitPrefs", [{ expanded: true, opacity: 0.9, pinned: false }], "save_cockpit_prefs", { prefs: { expanded: true, opacity: 0.9, pinned: false } }],
  ["setAppMode", ["sandbox"], "set_app_mode", { mode: "sandbox" }],
  ["openDetachedCockpit", [], "open_detached_cockpit", {}],
  ["toggleDetachedCockpit", [], "toggle_detached_cockpit", {}],
  ["hideDetachedCockpit", [], "hide_detached_cockpit", {}],
  ["openMiniCockpit", [], "open_mini_cockpit", {}],
  ["hideMiniCockpit", [], "hide_mini_cockpit", {}],
  ["resizeCockpit", [230], "resize_cockpit", { height: 230 }],
  ["resizeMiniCockpit", [400], "resize_mini_cockpit", { width: 400 }],
  ["loadCockpitDisplayPrefs", [], "load_cockpit_display_prefs", {}],
  ["saveCockpitDisplayPrefs", [{ a: 1 }], "save_cockpit_display_prefs", { prefs: { a: 1 } }],
  ["loadCockpitProjectScope", [], "load_cockpit_project_scope", {}],
  ["saveCockpitProjectScope", [{ mode: "global" }], "save_cockpit_project_scope", { scope: { mode: "global" } }],
  ["loadProviderState", ["live"], "load_provider_state", { mode: "live" }],
  ["loadProviderStateWithRevision", ["live"], "load_provider_state_with_revision", { mode: "live" }],
  ["saveProviderState", ["live", { x: 1 }], "save_provider_state", { mode: "live", state: { x: 1 }, basePolicyRevision: null }],
  ["setAssistantContextSnapshot", [{ s: 1 }], "set_assistant_context_snapshot", { snapshot: { s: 1 } }],
  ["loadAssistantContextSnapshot", [], "load_assistant_context_snapshot", {}],
  ["openDetachedAssistant", [], "open_detached_assistant", {}],
  ["hideDetachedAssistant", [], "hide_detached_assistant", {}],
  ["resizeAssistant", [500], "resize_assistant", { height: 500 }],
  ["openHaloCockpit", [], "open_halo_cockpit", {}],
  ["toggleHaloCockpit", [], "toggle_halo_cockpit", {}],
  ["hideHaloCockpit", [], "hide_halo_cockpit", {}],
  ["loadHaloPrefs", [], "load_halo_prefs", {}],
  ["saveHaloPrefs", [{ gaugeCount: 1 }], "save_halo_prefs", { prefs: { gaugeCount: 1 } }],
  ["openGhostWindow", [], "open_ghost_window", {}],
  ["hideGhostWindow", [], "hide_ghost_window_cmd", {}],
  ["loadGhostPrefs", [], "load_ghost_prefs", {}],
  ["saveGhostPrefs", [{ visibleLines: [] }], "save_ghost_prefs", { prefs: { visibleLines: [] } }],
  ["loadGhostSourceEvidence", [], "load_ghost_source_evidence", {}],
  ["saveGhostSourceEvidence", [{ records: {} }], "save_ghost_source_evidence", { store: { records: {} } }],
  ["readGhostSourceEvidenceFile", ["/tmp/x.json"], "read_ghost_source_evidence_file", { path: "/tmp/x.json" }],
  ["readSystemClipboardText", [], "read_system_clipboard_text", {}],
  ["loadRuntimeDoctorContext", [], "load_runtime_doctor_context", {}],
  ["showMainWindow", [], "show_main_window", {}],
];

const call = (name: keyof typeof bridge, args: unknown[]) => (bridge[name] as (...a: unknown[]) => Promise<unknown>)(...args);

describe("outside the shell", () => {
  it("is not the desktop shell", () => {
    expect(bridge.isDesktopShell()).toBe(false);
  });

  it.each(plainWrappers)("%s answers null", async (name, args) => {
    await expect(call(name, args)).resolves.toBeNull();
  });

  it.each([
    ["openExternalUrl", ["https://example.test"]],
    ["startWindowDrag", []],
    ["startWindowResizeDrag", ["SouthEast"]],
    ["minimizeCurrentWindow", []],
    ["setWindowLogicalSize", [400, 300]],
    ["readWindowLogicalSize", []],
  ] as const)("%s answers null", async (name, args) => {
    await expect(call(name, [...args])).resolves.toBeNull();
  });

  it.each([
    [
      "sendNativeNotification",
      ["Budget", "body"],
      {
        ok: false,
        status: "unavailable_not_desktop",
        detail: "Native desktop notifications require the Vexa desktop shell; browser and dev runs skip them safely.",
      },
    ],
    [
      "setBackgroundMonitoring",
      [true],
      { ok: false, status: "unavailable_not_desktop", detail: "Background monitoring lifecycle requires the Vexa desktop shell." },
    ],
    ["getAutostartState", [], { ok: false, status: "unavailable_not_desktop", enabled: false, detail: "Autostart requires the Vexa desktop shell." }],
    ["setAutostartState", [true], { ok: false, status: "unavailable_not_desktop", enabled: false, detail: "Autostart requires the Vexa desktop shell." }],
    ["readCurrentWindowVisibility", [], { available: false, visible: null, source: "unavailable_not_desktop" }],
  ] as const)("%s answers its unavailable record", async (name, args, expected) => {
    await expect(call(name, [...args])).resolves.toEqual(expected);
  });

  it("answers false for another window's visibility", async () => {
    await expect(bridge.isSurfaceWindowVisible("cockpit")).resolves.toBe(false);
  });

  it.each([
    "onAppModeChanged",
    "onCockpitDisplayPrefsChanged",
    "onCockpitProjectScopeChanged",
    "onAssistantContextSnapshot",
    "onGhostCopyOpenPaste",
    "onGhostAskCurrentThread",
    "onGhostTogglePagePin",
    "onWindowLogicalResize",
  ] as const)("%s resolves with a remover that is safe to call", async (name) => {
    const remover = await (bridge[name] as (cb: () => void) => Promise<() => void>)(() => {});
    expect(() => remover()).not.toThrow();
  });
});

describe("inside the shell", () => {
  it.each(plainWrappers)("%s reaches %s with its arguments", async (name, args, command, sent) => {
    const shim = fakeShim({ [command]: { reply: command } });
    installShim(shim);
    await expect(call(name, args)).resolves.toEqual({ reply: command });
    expect(shim.calls).toEqual([{ command, args: sent }]);
  });

  it("surfaces a rejection as the shell's own text", async () => {
    installShim(fakeShim({ load_cockpit_prefs: () => Promise.reject("cockpit_prefs.json: permission denied") }));
    await expect(bridge.loadCockpitPrefs()).rejects.toBe("cockpit_prefs.json: permission denied");
  });

  it("reduces an Error thrown by the shim to its message", async () => {
    installShim(fakeShim({ set_app_mode: () => Promise.reject(new Error("invalid args `mode`")) }));
    await expect(bridge.setAppMode("live")).rejects.toBe("invalid args `mode`");
  });

  it.each([
    [
      { width: 760, height: 430 },
      { width: 760, height: 430 },
    ],
    [
      { height: 56, placement: "topCenter" },
      { height: 56, placement: "topCenter" },
    ],
  ])("resize_cockpit given %j sends only its members", async (size, sent) => {
    const shim = fakeShim();
    installShim(shim);
    await bridge.resizeCockpit(size);
    expect(shim.calls[0].args).toEqual(sent);
  });

  it("passes the caller's base revision to save_provider_state", async () => {
    const shim = fakeShim({ save_provider_state: "00000000000000aa" });
    installShim(shim);
    await expect(bridge.saveProviderState("live", {}, "0123456789abcdef")).resolves.toBe("00000000000000aa");
    expect(shim.calls[0].args).toEqual({ mode: "live", state: {}, basePolicyRevision: "0123456789abcdef" });
  });

  it("answers true once open_external_url succeeded and rejects with its text otherwise", async () => {
    installShim(fakeShim({ open_external_url: null }));
    await expect(bridge.openExternalUrl("https://example.test")).resolves.toBe(true);
    installShim(fakeShim({ open_external_url: () => Promise.reject("Only http/https URLs can be opened.") }));
    await expect(bridge.openExternalUrl("file:///etc")).rejects.toBe("Only http/https URLs can be opened.");
  });
});

describe("record-returning wrappers inside the shell", () => {
  it("sends nothing for a blank notification title", async () => {
    const shim = fakeShim();
    installShim(shim);
    await expect(bridge.sendNativeNotification("   ", "x")).resolves.toEqual({
      ok: false,
      status: "invalid_payload",
      detail: "Native desktop notification requires a non-empty title.",
    });
    expect(shim.calls).toEqual([]);
  });

  it("trims the title and sends a blank body as null", async () => {
    const shim = fakeShim({ send_native_notification: { ok: true, status: "posted_local", detail: "posted" } });
    installShim(shim);
    await expect(bridge.sendNativeNotification(" Budget ", "  ")).resolves.toEqual({ ok: true, status: "posted_local", detail: "posted" });
    expect(shim.calls[0].args).toEqual({ title: "Budget", body: null });
  });

  it.each([
    [
      "an unexpected reply",
      { send_native_notification: "yes" },
      { ok: false, status: "native_error", detail: "Native desktop notification command returned an unexpected result shape." },
    ],
    [
      "a rejection",
      { send_native_notification: () => Promise.reject("no daemon") },
      { ok: false, status: "native_error", detail: "Native desktop notification failed: no daemon" },
    ],
    ["a reply without detail", { send_native_notification: { ok: 1, status: "posted_local" } }, { ok: true, status: "posted_local", detail: "" }],
  ])("maps %s of the notification command", async (_case, answers, expected) => {
    installShim(fakeShim(answers));
    await expect(bridge.sendNativeNotification("t", "b")).resolves.toEqual(expected);
  });

  it.each([
    ["success", {}, { ok: true, status: "applied", detail: "" }],
    [
      "a rejection",
      { set_background_monitoring: () => Promise.reject("poisoned lock: another task failed inside") },
      { ok: false, status: "native_error", detail: "Background monitoring update failed: poisoned lock: another task failed inside" },
    ],
  ])("maps %s of background monitoring", async (_case, answers, expected) => {
    installShim(fakeShim(answers));
    await expect(bridge.setBackgroundMonitoring(true)).resolves.toEqual(expected);
  });

  it.each([
    ["read ok", "getAutostartState", { ok: true, enabled: true }, { ok: true, status: "read", enabled: true, detail: "" }],
    [
      "read refused",
      "getAutostartState",
      { ok: false, status: "autostart_unavailable", detail: "Autostart is disabled for non-production identities." },
      { ok: false, status: "autostart_unavailable", enabled: false, detail: "Autostart is disabled for non-production identities." },
    ],
    ["read without status", "getAutostartState", { ok: false }, { ok: false, status: "autostart_unavailable", enabled: false, detail: "" }],
    ["read odd shape", "getAutostartState", 7, { ok: false, status: "autostart_unavailable", enabled: false, detail: "Unexpected autostart result shape." }],
    ["write ok", "setAutostartState", { ok: true, enabled: false }, { ok: true, status: "applied", enabled: false, detail: "" }],
    ["write odd shape", "setAutostartState", null, { ok: false, status: "autostart_error", enabled: false, detail: "Unexpected autostart result shape." }],
  ] as const)("maps autostart %s", async (_case, name, reply, expected) => {
    installShim(fakeShim({ get_autostart_state: reply, set_autostart_state: reply }));
    await expect(call(name, [true])).resolves.toEqual(expected);
  });

  it.each([
    ["getAutostartState", "Autostart state read failed: boom", "autostart_unavailable"],
    ["setAutostartState", "Autostart update failed: boom", "autostart_error"],
  ] as const)("%s turns a rejection into its record", async (name, detail, status) => {
    installShim(fakeShim({ get_autostart_state: () => Promise.reject("boom"), set_autostart_state: () => Promise.reject("boom") }));
    await expect(call(name, [true])).resolves.toEqual({ ok: false, status, enabled: false, detail });
  });

  it("reads the current window's visibility, and its failure as unavailable", async () => {
    installShim(fakeShim({}, { isVisible: async () => false }));
    await expect(bridge.readCurrentWindowVisibility()).resolves.toMatchObject({ available: true, visible: false });
    installShim(fakeShim({}, { isVisible: () => Promise.reject("window gone") }));
    await expect(bridge.readCurrentWindowVisibility()).resolves.toMatchObject({ available: false, visible: null, detail: "window gone" });
  });
});

describe("shell events", () => {
  it.each([
    ["onAppModeChanged", "vexa://app-mode-changed", { mode: "sandbox" }, "sandbox"],
    ["onCockpitDisplayPrefsChanged", "vexa://cockpit-display-prefs-changed", { prefs: { a: 1 } }, { a: 1 }],
    ["onCockpitProjectScopeChanged", "vexa://cockpit-project-scope-changed", { scope: { mode: "global" } }, { mode: "global" }],
    ["onAssistantContextSnapshot", "vexa://assistant-context-snapshot", { page: "x" }, { page: "x" }],
  ] as const)("%s passes on the payload's value", async (name, event, payload, expected) => {
    const shim = fakeShim();
    installShim(shim);
    const seen: unknown[] = [];
    await (bridge[name] as (cb: (v: unknown) => void) => Promise<unknown>)((v) => seen.push(v));
    shim.emit(event, payload);
    expect(seen).toEqual([expected]);
  });

  it.each([
    ["onAppModeChanged", "vexa://app-mode-changed", { mode: 3 }],
    ["onAppModeChanged", "vexa://app-mode-changed", null],
    ["onCockpitDisplayPrefsChanged", "vexa://cockpit-display-prefs-changed", { prefs: null }],
    ["onCockpitProjectScopeChanged", "vexa://cockpit-project-scope-changed", {}],
    ["onAssistantContextSnapshot", "vexa://assistant-context-snapshot", "text"],
  ] as const)("%s ignores the payload %j", async (name, event, payload) => {
    const shim = fakeShim();
    installShim(shim);
    const cb = vi.fn();
    await (bridge[name] as (cb: () => void) => Promise<unknown>)(cb);
    shim.emit(event, payload);
    expect(cb).not.toHaveBeenCalled();
  });

  it.each([
    ["onGhostCopyOpenPaste", "vexa://ghost-copy-open-paste"],
    ["onGhostAskCurrentThread", "vexa://ghost-ask-current-thread"],
    ["onGhostTogglePagePin", "vexa://ghost-toggle-page-pin"],
  ] as const)("%s calls back with no argument and its remover stops it", async (name, event) => {
    const shim = fakeShim();
    installShim(shim);
    const cb = vi.fn();
    const registration = bridge[name](cb);
    shim.emit(event, null);
    await bridge.releaseListener(registration);
    shim.emit(event, null);
    expect(cb).toHaveBeenCalledTimes(1);
    expect(cb).toHaveBeenCalledWith();
  });

  it("releaseListener logs a rejected registration and resolves", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    await expect(bridge.releaseListener(Promise.reject("no listener"))).resolves.toBeUndefined();
    expect(warn).toHaveBeenCalled();
    warn.mockRestore();
  });
});

describe("window size", () => {
  it("reads the inner size in logical units", async () => {
    installShim(fakeShim());
    await expect(bridge.readWindowLogicalSize()).resolves.toEqual({ width: 800, height: 600 });
  });

  it("divides each resize by the current scale factor", async () => {
    let resized: (size: unknown) => void = () => {};
    installShim(fakeShim({}, { onResized: async (handler) => ((resized = handler), () => {}) }));
    const sizes: unknown[] = [];
    await bridge.onWindowLogicalResize((size) => sizes.push(size));
    resized({ width: 1000, height: 400 });
    await vi.waitFor(() => expect(sizes).toEqual([{ width: 500, height: 200 }]));
  });
});

describe("file drops", () => {
  it("passes on the dropped paths, skips drops without any, and is null outside the shell", async () => {
    let dropped: (drop: unknown) => void = () => {};
    installShim(fakeShim({}, { onDragDrop: async (handler) => ((dropped = handler), () => {}) }));
    const seen: string[][] = [];
    expect(await bridge.onWindowFileDrop((paths) => seen.push(paths))).toBeTypeOf("function");
    dropped({ paths: ["/home/u/site", 7, "", "/srv"] });
    dropped({ paths: [] });
    dropped(null);
    expect(seen).toEqual([["/home/u/site", "/srv"]]);
    installShim(undefined);
    expect(await bridge.onWindowFileDrop(() => {})).toBeNull();
  });
});

describe("drag region", () => {
  function press(target: Element, button = 0) {
    target.dispatchEvent(new MouseEvent("mousedown", { button, bubbles: true }));
  }

  // Pages set the region the way the UI library does: as the inline style
  // property WebkitAppRegion. The test DOM drops style properties it does not
  // know, so the element gets a style record that keeps it, as browsers do.
  function region(id: string, value: string) {
    Object.defineProperty(document.getElementById(id)!, "style", {
      value: { WebkitAppRegion: value, getPropertyValue: () => "" },
    });
  }

  it.each([
    ["inside a drag region", `<div id="r"><span id="t">x</span></div>`, 0, 1],
    ["on a button inside a drag region", `<div id="r"><button id="t">x</button></div>`, 0, 0],
    ["inside a no-drag element", `<div id="r"><div data-no-drag="true"><span id="t">x</span></div></div>`, 0, 0],
    ["inside a nested no-drag region", `<div id="r"><div id="n"><span id="t">x</span></div></div>`, 0, 0],
    ["with the secondary button", `<div id="r"><span id="t">x</span></div>`, 2, 0],
    ["outside any region", `<div><span id="t">x</span></div>`, 0, 0],
  ])("a press %s starts %s drags", async (_case, html, button, drags) => {
    const startDragging = vi.fn(async () => {});
    installShim(fakeShim({}, { startDragging }));
    document.body.innerHTML = html;
    if (document.getElementById("r")) region("r", "drag");
    if (document.getElementById("n")) region("n", "no-drag");
    const remove = bridge.installDragRegion();
    press(document.getElementById("t")!, button);
    remove();
    press(document.getElementById("t")!, button);
    await Promise.resolve();
    expect(startDragging).toHaveBeenCalledTimes(drags);
  });
});

describe("loads of a shared shell record", () => {
  // A shell whose load answers wait until the test lets them go.
  function slowShell(command: string) {
    const waiting: Array<() => void> = [];
    let stored = 1;
    const shim = fakeShim({
      [command]: () => new Promise((resolve) => waiting.push(() => resolve({ stored }))),
      save_cockpit_project_scope: () => {
        stored++;
        return null;
      },
      save_cockpit_display_prefs: () => {
        stored++;
        return null;
      },
    });
    installShim(shim);
    const answerAll = () => waiting.splice(0).forEach((go) => go());
    const loads = () => shim.calls.filter((c) => c.command === command).length;
    return { answerAll, loads };
  }

  it.each([
    ["loadCockpitProjectScope", "load_cockpit_project_scope"],
    ["loadCockpitDisplayPrefs", "load_cockpit_display_prefs"],
  ] as const)("%s asked for by several hooks at once goes to the shell once", async (name, command) => {
    const shell = slowShell(command);
    const answers = [bridge[name](), bridge[name](), bridge[name]()];
    shell.answerAll();
    expect(await Promise.all(answers)).toEqual([{ stored: 1 }, { stored: 1 }, { stored: 1 }]);
    expect(shell.loads()).toBe(1);
    // Once answered, the next round asks again.
    const next = bridge[name]();
    shell.answerAll();
    await next;
    expect(shell.loads()).toBe(2);
  });

  it.each([
    ["loadCockpitProjectScope", "load_cockpit_project_scope", () => bridge.saveCockpitProjectScope({ mode: "global" })],
    ["loadCockpitDisplayPrefs", "load_cockpit_display_prefs", () => bridge.saveCockpitDisplayPrefs({ a: 1 })],
  ] as const)("%s asked for after a save reads the saved record, not the load before it", async (name, command, save) => {
    const shell = slowShell(command);
    const before = bridge[name]();
    await save();
    const after = bridge[name]();
    expect(shell.loads()).toBe(2);
    shell.answerAll();
    await before;
    expect(await after).toEqual({ stored: 2 });
  });

  it("shares no failed load with a later one", async () => {
    let fail = true;
    const shim = fakeShim({ load_cockpit_project_scope: () => (fail ? Promise.reject("busy") : { mode: "global" }) });
    installShim(shim);
    await expect(bridge.loadCockpitProjectScope()).rejects.toBe("busy");
    fail = false;
    await expect(bridge.loadCockpitProjectScope()).resolves.toEqual({ mode: "global" });
  });
});
