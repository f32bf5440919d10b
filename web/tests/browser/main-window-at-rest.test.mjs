// The main window as people leave it open, in a real browser against the real
// backend: where the views paint on the CPU no decorative CSS animation loops
// and every change the demo modes' clocks make lands in a frame the paced
// motion draws anyway; the ambient field draws at the window's size on either
// paint path; with reduced motion asked for nothing decorative moves
// at all, neither CSS nor canvas; and the clocks' and polls' re-renders leave
// every text that did not change alone. Time passes on the page's own clock.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { bundleMissing, finiteAnimationsDone, twoFramesDrawn } from "./support/browser.mjs";
import { startLiveApp } from "./support/live-app.mjs";
import { runPageTimersFor } from "./support/page-clock.mjs";
import { until } from "./support/until.mjs";

const bundleSkip = bundleMissing();
if (bundleSkip) console.log(`# main window at rest browser tests skipped: ${bundleSkip}`);

const VIEWS = ["dashboard", "burn", "projects"];
const CPU_VIEWS = [...VIEWS, "alerts"];
const MODES = ["live", "showcase"];

// The session replay's rows by id, each with whether it is the node that was
// marked before, and the rows whose entrance started or whose style was
// written since the last read.
const replayRows = (page) =>
  page.evaluate(() => ({
    rows: [...document.querySelectorAll(".sr-row")].map((el) => ({ id: el.dataset.rowId, kept: el.__marked === true })),
    entrances: window.__entrances.splice(0),
    restyled: window.__restyled.splice(0),
  }));
const markReplayRows = (page) =>
  page.evaluate(() => {
    for (const el of document.querySelectorAll(".sr-row")) el.__marked = true;
  });
const settled = async (page) => {
  await twoFramesDrawn(page);
  await finiteAnimationsDone(page);
  await twoFramesDrawn(page);
};

// Before the page loads: the framework's paint path, and counters of every
// canvas drawing call and of every text write that left the text as it was.
async function watchPage(page, { compositing = null, reduced = false, clockAt } = {}) {
  if (reduced) await page.emulateMedia({ reducedMotion: "reduce" });
  await page.clock.install(clockAt === undefined ? {} : { time: clockAt });
  await page.addInitScript((flag) => {
    if (flag) Object.defineProperty(window, "__NATIVE_COMPOSITING__", { value: flag });
    const seen = { draws: 0, equalTexts: [], changedAt: [], started: [], pulseStarts: [], raised: 0 };
    window.__entrances = [];
    window.__restyled = [];
    window.__terminalScrolls = 0;
    document.addEventListener(
      "scroll",
      (e) => {
        if (e.target.classList?.contains("terminal-box")) window.__terminalScrolls++;
      },
      true,
    );
    new MutationObserver((records) => {
      for (const r of records) if (r.target.classList.contains("sr-row")) window.__restyled.push(r.target.dataset.rowId);
    }).observe(document, { subtree: true, attributes: true, attributeFilter: ["style"] });
    document.addEventListener(
      "animationstart",
      (e) => {
        if (e.animationName === "sr-in") window.__entrances.push(e.target.dataset.rowId);
      },
      true,
    );
    window.__atRest = seen;
    const proto = CanvasRenderingContext2D.prototype;
    for (const name of ["clearRect", "fillRect", "strokeRect", "drawImage", "fill", "stroke", "fillText", "putImageData"]) {
      const original = proto[name];
      proto[name] = function (...args) {
        seen.draws++;
        return original.apply(this, args);
      };
    }
    new MutationObserver((records) => {
      for (const r of records) if (r.oldValue === r.target.data) seen.equalTexts.push(`${r.target.parentElement?.outerHTML.slice(0, 120)}`);
    }).observe(document, { subtree: true, characterData: true, characterDataOldValue: true });
    // When the page changed what it shows (texts, attributes, elements), the
    // classes an activity dot or pilot light took as its pulse started, how
    // often one was raised, and every CSS animation started.
    const pulse = /\b(pulsing|ping)\b/;
    new MutationObserver((records) => {
      const at = performance.now();
      for (const r of records) {
        seen.changedAt.push({ at, what: `${r.type} ${r.attributeName ?? ""} ${(r.target.parentElement ?? r.target).outerHTML?.slice(0, 100)}` });
        if (r.attributeName !== "class") continue;
        const now = r.target.getAttribute("class") ?? "";
        if (pulse.test(now) && !pulse.test(r.oldValue ?? "")) seen.pulseStarts.push(now);
        if (/\braised\b/.test(now)) seen.raised++;
      }
    }).observe(document, { subtree: true, characterData: true, attributes: true, attributeOldValue: true, childList: true });
    document.addEventListener(
      "animationstart",
      (e) => seen.started.push(`${e.animationName} on ${e.target.getAttribute("class")}, ${getComputedStyle(e.target).animationDuration}`),
      true,
    );
  }, compositing);
}

// The running animations, by name and element; `looping` keeps only those
// that repeat for ever.
const runningAnimations = (page, { looping = false } = {}) =>
  page.evaluate(
    (onlyLooping) =>
      document
        .getAnimations()
        .filter((a) => a.playState === "running" && (!onlyLooping || a.effect.getComputedTiming().iterations === Infinity))
        .map((a) => `${a.animationName ?? a.constructor.name} on ${a.effect.target?.className?.baseVal ?? a.effect.target?.className}`),
    looping,
  );

// Counters from now on.
const resetCounters = (page) =>
  page.evaluate(() => {
    window.__atRest.draws = 0;
    window.__atRest.equalTexts = [];
    window.__atRest.changedAt = [];
    window.__atRest.started = [];
    window.__atRest.pulseStarts = [];
    window.__atRest.raised = 0;
  });
const counters = (page) => page.evaluate(() => ({ ...window.__atRest }));

describe("the main window at rest", { skip: bundleSkip ?? false }, () => {
  let app;
  before(async () => {
    app = await startLiveApp();
  });
  after(async () => {
    await app?.close();
  });

  async function open(view, mode, watch) {
    const session = await app.openView(view, { mode, beforeLoad: (page) => watchPage(page, watch) });
    await twoFramesDrawn(session.page);
    return session;
  }

  for (const mode of MODES)
    for (const view of CPU_VIEWS)
      test(`${view} (${mode}): where the views paint on the CPU no decorative animation loops`, async (t) => {
        if (app.skip) return t.skip(app.skip);
        const { page, errors, close } = await open(view, mode, { compositing: "off" });
        try {
          assert.equal(await page.getAttribute("html", "data-vexa-paint"), "cpu");
          await runPageTimersFor(page, 4000, app.backend.apiBase);
          assert.deepEqual(await runningAnimations(page, { looping: true }), []);
          assert.deepEqual(errors, []);
        } finally {
          await close();
        }
      });

  // A backing store smaller than the window would be filtered up to it on
  // every repaint of any area over the field; on either path the field is
  // drawn one pixel per CSS pixel, and drawn at all.
  for (const compositing of ["off", null])
    test(`the ambient field draws at the window's size (${compositing ? "CPU-painted" : "composited"})`, async (t) => {
      if (app.skip) return t.skip(app.skip);
      const { page, errors, close } = await open("dashboard", "live", { compositing });
      try {
        await runPageTimersFor(page, 1000, app.backend.apiBase);
        const field = await page.$eval('[data-testid="ambient-particles"]', (el) => {
          const data = el.getContext("2d").getImageData(0, 0, el.width, el.height).data;
          let lit = 0;
          for (let i = 3; i < data.length; i += 4) if (data[i] > 0) lit++;
          return { store: [el.width, el.height], window: [innerWidth, innerHeight], lit };
        });
        assert.deepEqual(field.store, field.window);
        assert.ok(field.lit > 0, "the field drew nothing");
        assert.deepEqual(errors, []);
      } finally {
        await close();
      }
    });

  // The paced frames fall on one grid of the page's clock, every 500 ms
  // (runtime/motion/paced-frames.ts); a change drawn in one of them happened
  // within a display frame of its grid point.
  const PACE_MS = 500;
  const offGrid = (changes) => changes.filter(({ at }) => Math.abs(at - Math.round(at / PACE_MS) * PACE_MS) > 1000 / 60);

  for (const mode of ["showcase", "sandbox"])
    for (const view of ["dashboard", "limits"])
      test(`${view} (${mode}): where the views paint on the CPU the demo's changes land in the paced frames`, async (t) => {
        if (app.skip) return t.skip(app.skip);
        // The clock starts 12 s before a minute turns, so the minute
        // countdowns change within the watched span too.
        const clockAt = Math.ceil(Date.now() / 60000) * 60000 + 60000 - 12000;
        const { page, errors, close, seen } = await open(view, mode, { compositing: "off", clockAt });
        try {
          // Past the first reads, answered and applied, with the page's clock
          // standing still meanwhile (an answer lands in real time, and the
          // first ones decide what the demo shows, a running agent window's
          // second-by-second countdown among it); then several rounds of every
          // demo clock (1 s, 3 s, 5 s).
          await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 100);
          const answered = () => until(() => seen.every((r) => r.answered), 10000, "the answers to the page's requests");
          await runPageTimersFor(page, 6000, app.backend.apiBase);
          await answered();
          await runPageTimersFor(page, 1000, app.backend.apiBase);
          await answered();
          await resetCounters(page);
          await runPageTimersFor(page, 15000, app.backend.apiBase);
          const { changedAt, started, pulseStarts } = await counters(page);
          assert.ok(changedAt.length > 0, "the demo changed nothing");
          assert.deepEqual(offGrid(changedAt), []);
          // Pulses step in those frames too, raised from their start, with no
          // animation of their own.
          assert.deepEqual(started, []);
          assert.deepEqual(
            pulseStarts.filter((name) => !/\braised\b/.test(name)),
            [],
          );
          assert.deepEqual(errors, []);
        } finally {
          await close();
        }
      });

  for (const view of ["dashboard", "limits"])
    test(`${view} (showcase): where the views composite the pulses are CSS animations, a driver ping at its own pace`, async (t) => {
      if (app.skip) return t.skip(app.skip);
      const { page, errors, close } = await open(view, "showcase", {});
      try {
        await runPageTimersFor(page, 6000, app.backend.apiBase);
        await resetCounters(page);
        await runPageTimersFor(page, 15000, app.backend.apiBase);
        const { started, raised } = await counters(page);
        assert.equal(raised, 0);
        // Two 0.35 s swells, whatever the idle pulse's pace.
        assert.deepEqual(
          started.filter((s) => s.startsWith("strip-ping")).filter((s) => !s.endsWith(", 0.35s")),
          [],
        );
        assert.deepEqual(errors, []);
      } finally {
        await close();
      }
    });

  for (const view of VIEWS)
    test(`${view} (live): with reduced motion nothing decorative moves or draws`, async (t) => {
      if (app.skip) return t.skip(app.skip);
      const { page, errors, close, seen } = await open(view, "live", { reduced: true });
      try {
        assert.equal(await page.getAttribute("html", "data-vexa-motion"), "reduced");
        // The still frames are drawn once the first answers are in; from then
        // on, with no traffic, nothing changes and nothing is drawn. Answers
        // take real time, and on a busy machine the first ones can still be
        // on their way when the page's clock has moved on.
        const answered = () => until(() => seen.every((r) => r.answered), 10000, "the answers to the page's requests");
        await runPageTimersFor(page, 2000, app.backend.apiBase);
        await answered();
        await runPageTimersFor(page, 1000, app.backend.apiBase);
        await answered();
        await resetCounters(page);
        await runPageTimersFor(page, 12000, app.backend.apiBase);
        assert.deepEqual(await runningAnimations(page), []);
        assert.equal((await counters(page)).draws, 0, "canvas drawing calls");
        assert.deepEqual(errors, []);
      } finally {
        await close();
      }
    });

  test("the clocks' and polls' re-renders rewrite no text with the same text", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const { page, errors, close } = await open("dashboard", "live", {});
    try {
      await runPageTimersFor(page, 2000, app.backend.apiBase);
      await resetCounters(page);
      // Several rounds of every clock (1 s, 3 s) and poll (5 s).
      await runPageTimersFor(page, 16000, app.backend.apiBase);
      assert.deepEqual((await counters(page)).equalTexts, []);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
  // A demo run lists a new call every 7 to 18 s and lets the oldest go.
  for (const [path, compositing, entering] of [
    ["composited", null, true],
    ["CPU-painted", "off", false],
  ])
    test(`replay (showcase, ${path}): rows that stay keep their node and do not enter again as calls come and go`, async (t) => {
      if (app.skip) return t.skip(app.skip);
      const { page, errors, close } = await open("replay", "showcase", { compositing });
      try {
        await until(() => page.locator(".sr-row").count(), 10000, "the demo run's rows");
        await settled(page);
        const first = await replayRows(page);
        assert.deepEqual(first.entrances.sort(), entering ? first.rows.map((r) => r.id).sort() : []);
        await markReplayRows(page);
        const before = new Set(first.rows.map((r) => r.id));
        const changed = () =>
          page.evaluate(
            (ids) => {
              const shown = [...document.querySelectorAll(".sr-row")].map((el) => el.dataset.rowId);
              return shown.some((id) => !ids.includes(id)) && ids.some((id) => !shown.includes(id));
            },
            [...before],
          );
        for (let s = 0; s < 90 && !(await changed()); s++) {
          await runPageTimersFor(page, 1000, app.backend.apiBase);
          await twoFramesDrawn(page);
        }
        await settled(page);
        const after = await replayRows(page);
        const joined = after.rows.filter((r) => !before.has(r.id));
        const stayed = after.rows.filter((r) => before.has(r.id));
        assert.ok(joined.length > 0 && stayed.length < before.size, "a call joined and one left within the run's time");
        assert.deepEqual(
          stayed.filter((r) => !r.kept).map((r) => r.id),
          [],
          "rows that stayed and were drawn anew",
        );
        // A row's inline style holds its entrance's timing; rewritten, it retimes a finished entrance.
        assert.deepEqual(
          stayed.filter((r) => after.restyled.includes(r.id)).map((r) => r.id),
          [],
          "rows that stayed and were restyled",
        );
        assert.deepEqual(after.entrances.sort(), entering ? joined.map((r) => r.id).sort() : []);
        assert.deepEqual(errors, []);
      } finally {
        await close();
      }
    });
  // Where the newest terminal line and the cursor are against their box, and
  // how many scroll events the box has had since the page loaded.
  const terminalEnd = (page) =>
    page.evaluate(() => {
      const box = document.querySelector(".terminal-box").getBoundingClientRect();
      const lines = document.querySelectorAll(".terminal-line");
      const last = lines[lines.length - 1]?.getBoundingClientRect() ?? null;
      const cursor = document.querySelector(".terminal-cursor").getBoundingClientRect();
      return {
        count: lines.length,
        lastId: lines[lines.length - 1]?.dataset.eventId ?? null,
        lastShown: last !== null && last.top >= box.top && last.bottom <= box.bottom,
        cursorFromTop: cursor.top - box.top,
        scrolls: window.__terminalScrolls,
      };
    });

  for (const [path, compositing] of [
    ["composited", null],
    ["CPU-painted", "off"],
  ])
    test(`alerts (showcase, ${path}): a new line shows at the end of the feed`, async (t) => {
      if (app.skip) return t.skip(app.skip);
      const { page, errors, close } = await open("alerts", "showcase", { compositing });
      try {
        const first = await until(
          async () => {
            const end = await terminalEnd(page);
            return end.count > 0 && end;
          },
          10000,
          "the demo run's lines",
        );
        assert.ok(first.lastShown, "the newest line shows when the feed opens");
        const nextLine = async (after) => {
          let now = after;
          for (let s = 0; s < 90 && now.lastId === after.lastId; s++) {
            await runPageTimersFor(page, 1000, app.backend.apiBase);
            await twoFramesDrawn(page);
            now = await terminalEnd(page);
          }
          assert.notEqual(now.lastId, after.lastId, "a call arrived within the run's time");
          return now;
        };
        const now = await nextLine(first);
        assert.ok(now.lastShown, "the newest line shows once it arrived");
        // There the box holds its end in place: scrolling it would have the
        // engine fade its overlay scrollbar in and out, frame by frame.
        if (compositing === "off") assert.equal(now.scrolls - first.scrolls, 0, "scrolls of the box as the line arrived");
        // Scrolled back to the oldest line, the box goes to the end again with the next one.
        await page.evaluate(() => document.querySelector(".terminal-box").scrollBy(0, -10000));
        await twoFramesDrawn(page);
        assert.equal((await terminalEnd(page)).lastShown, false);
        assert.ok((await nextLine(now)).lastShown, "the newest line shows after a scroll back");
        assert.deepEqual(errors, []);
      } finally {
        await close();
      }
    });

  test("alerts (live, CPU-painted): a short feed starts at the top of its box", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const { page, errors, close } = await open("alerts", "live", { compositing: "off" });
    try {
      await page.locator(".terminal-cursor").waitFor();
      const end = await terminalEnd(page);
      assert.equal(end.count, 0);
      assert.ok(end.cursorFromTop < 24, `the cursor sits ${end.cursorFromTop}px below the box's top`);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
});
