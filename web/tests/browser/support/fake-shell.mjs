// A stand-in for the shell's page bridge, installed before any page script:
// records every command, answers from a table (or, for the commands named in
// `handlers`, from a function the test exposed on the window under that name;
// a throw is the command's rejection), and lets the test fire window resizes
// or change an answer. Read back through window.__fakeShell.
export function installFakeShell(page, { label, replies = {}, size = { width: 240, height: 240 }, handlers = {} }) {
  return page.addInitScript(
    ([windowLabel, table, initialSize, handlerNames]) => {
      const calls = [];
      const resizeHandlers = [];
      const listeners = new Map();
      let currentSize = initialSize;
      const record = (cmd, args) => calls.push({ cmd, args: args === undefined ? {} : JSON.parse(JSON.stringify(args)) });
      window.__fakeShell = {
        calls,
        resize(width, height) {
          currentSize = { width, height };
          for (const handler of resizeHandlers) handler({ width, height });
        },
        emit(event, payload) {
          for (const handler of listeners.get(event) ?? []) handler(payload);
        },
        // What a command answers from now on, as when another window saved.
        setReply(cmd, value) {
          table[cmd] = value;
        },
      };
      window.__NATIVE_BRIDGE__ = {
        invoke: async (cmd, args) => {
          record(cmd, args);
          if (Object.prototype.hasOwnProperty.call(handlerNames, cmd)) return window[handlerNames[cmd]](args ?? {});
          return Object.prototype.hasOwnProperty.call(table, cmd) ? JSON.parse(JSON.stringify(table[cmd])) : null;
        },
        listen: async (event, handler) => {
          if (!listeners.has(event)) listeners.set(event, []);
          listeners.get(event).push(handler);
          return () => {};
        },
        window: {
          label: windowLabel,
          startDragging: async () => record("window.startDragging"),
          startResizeDragging: async (direction) => record("window.startResizeDragging", { direction }),
          minimize: async () => record("window.minimize"),
          setSize: async (s) => record("window.setSize", s),
          innerSize: async () => currentSize,
          scaleFactor: async () => 1,
          isVisible: async () => true,
          onResized: async (handler) => {
            resizeHandlers.push(handler);
            return () => {};
          },
        },
      };
      window.__VEXA_COCKPIT_WINDOW__ = true;
    },
    [label, replies, size, handlers],
  );
}

export function shellCalls(page, cmd) {
  return page.evaluate((name) => window.__fakeShell.calls.filter((c) => c.cmd === name), cmd);
}

// The width the mini bar asked the shell for, once its last request matches
// the width its content wants.
export async function requestedMiniWidth(page) {
  await page.waitForFunction(() => {
    const wanted = Number(document.querySelector("[data-wanted-width]")?.getAttribute("data-wanted-width"));
    const sizes = window.__fakeShell.calls.filter((c) => c.cmd === "resize_mini_cockpit");
    return sizes.length > 0 && sizes[sizes.length - 1].args.width === wanted;
  });
  const sizes = await shellCalls(page, "resize_mini_cockpit");
  return sizes[sizes.length - 1].args.width;
}
