// Debian's chromium through playwright-core, set up for quiet, offline test runs.
import { existsSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

export const CHROMIUM_PATH = "/usr/bin/chromium";

const LAUNCH_ARGS = ["--disable-gpu", "--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run"];

export function launchBrowser(options = {}) {
  return chromium.launch({
    executablePath: CHROMIUM_PATH,
    headless: true,
    ...options,
    args: [...LAUNCH_ARGS, ...(options.args ?? [])],
  });
}

// The built page bundle: VEXA_DIST_DIR, else the asan build's dist folder.
export function bundleDir() {
  const webDir = resolve(dirname(fileURLToPath(import.meta.url)), "../../..");
  return process.env.VEXA_DIST_DIR ?? resolve(webDir, "../build/asan/dist");
}

// Why the bundle tests cannot run here (the bundle was never built), or null
// when they can. A missing browser is no reason: ./vexa installs it, and the
// launch fails with its own message.
export function bundleMissing(dir = bundleDir()) {
  if (!existsSync(join(dir, "index.html"))) return `no built page bundle at ${dir} (build it or set VEXA_DIST_DIR)`;
  return null;
}

// A page in its own context; errors collects the page's uncaught errors.
export async function openPage(browser) {
  const context = await browser.newContext();
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error));
  return { page, errors, close: () => context.close() };
}

// Resolves once the page has drawn two more frames: the state changes and
// style-started animations an event set off are on screen by then.
export const twoFramesDrawn = (page) => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));

// Resolves once every finite animation and transition on the page has ended
// (those that run forever are left running): a screenshot then shows the
// settled picture.
export const finiteAnimationsDone = (page) =>
  page.evaluate(() =>
    Promise.all(
      document
        .getAnimations()
        .filter((a) => a.effect?.getComputedTiming().iterations !== Infinity)
        .map((a) => a.finished.catch(() => {})),
    ),
  );
