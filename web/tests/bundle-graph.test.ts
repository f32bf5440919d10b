// The built page bundle against its fixed shape: module names, the static
// import graph, the lazy views, and what each entry document declares. Runs
// against a finished build (VEXA_DIST_DIR, else ../build/asan/dist).
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { Window } from "happy-dom";
import { describe, expect, it } from "vitest";

const distDir = process.env.VEXA_DIST_DIR ?? resolve(import.meta.dirname, "../../build/asan/dist");
const haveDist = existsSync(join(distDir, "index.html"));
if (!haveDist) console.warn(`bundle-graph: skipped, no built bundle at ${distDir} (build the page bundle or set VEXA_DIST_DIR)`);

const M = "useCockpitMode";
const S = "useCockpitProjectScope";

// Every module of the bundle and the modules it imports statically.
const staticImports: Record<string, string[]> = {
  [M]: [],
  "assistant-prompt-suggestions": [],
  "detached-scrollbar-theme": [],
  [S]: [M],
  "agent-tracker-strip": [M],
  "assistant-project-scope": [M],
  "cockpit-surface-capabilities": [M, S],
  "ghost-surface-state": [M, S],
  useVexaCockpitState: [M, S],
  useCockpitProjectInventory: [M, S],
  "vexa-doctor-snapshot": [S],
  "project-limit-contract": ["assistant-project-scope"],
  AgentTrackerStrip: ["agent-tracker-strip", M],
  main: [M, "assistant-project-scope", S, "agent-tracker-strip", "cockpit-surface-capabilities", "ghost-surface-state", "vexa-doctor-snapshot"],
  cockpit: [M, S, "useCockpitProjectInventory", "useVexaCockpitState", "cockpit-surface-capabilities", "AgentTrackerStrip"],
  "cockpit-mini": [M, S, "useCockpitProjectInventory", "useVexaCockpitState", "cockpit-surface-capabilities", "ghost-surface-state"],
  halo: [M, S, "useVexaCockpitState", "ghost-surface-state", "detached-scrollbar-theme", "AgentTrackerStrip"],
  ghost: [M, S, "useVexaCockpitState", "ghost-surface-state", "vexa-doctor-snapshot", "detached-scrollbar-theme", "agent-tracker-strip", "AgentTrackerStrip"],
  assistant: [M, "assistant-project-scope", "assistant-prompt-suggestions", "project-limit-contract"],
  BillingSummary: ["main", M, S],
  LimitsDashboard: ["main", M, "assistant-project-scope"],
  AlertsPage: ["main", M],
  EvaluateHub: ["main", M, "assistant-project-scope", S],
  VexaAssistantPage: ["main", M, "assistant-project-scope", "assistant-prompt-suggestions", "project-limit-contract"],
  TokenIntelligence: ["main", M, S],
  ProjectNexus: ["main", M, "assistant-project-scope", S, "project-limit-contract"],
  GiveToAgent: ["main", M, "assistant-project-scope", "agent-tracker-strip"],
};

const lazyViews = ["BillingSummary", "LimitsDashboard", "AlertsPage", "EvaluateHub", "VexaAssistantPage", "TokenIntelligence", "ProjectNexus", "GiveToAgent"];

interface DocumentShape {
  title: string;
  rootId: string;
  entry: string;
  preloads: string[];
  fonts: string[];
  // Whether the document itself sets its root's font; the main window's own
  // style sheet sets its fonts.
  rootFont: boolean;
  errorHeading: string | null;
}

const BOTH_FONTS = ["JetBrains Mono", "Outfit"];

const documents: Record<string, DocumentShape> = {
  "index.html": {
    title: "Vexa-Monitor Dashboard",
    rootId: "root",
    entry: "main",
    fonts: BOTH_FONTS,
    rootFont: false,
    errorHeading: null,
    preloads: [M, "assistant-project-scope", S, "agent-tracker-strip", "cockpit-surface-capabilities", "vexa-doctor-snapshot", "ghost-surface-state"],
  },
  "cockpit.html": {
    title: "Vexa Cockpit",
    rootId: "cockpit-root",
    entry: "cockpit",
    fonts: BOTH_FONTS,
    rootFont: true,
    errorHeading: null,
    preloads: [M, S, "useCockpitProjectInventory", "agent-tracker-strip", "AgentTrackerStrip", "useVexaCockpitState", "cockpit-surface-capabilities"],
  },
  "cockpit-mini.html": {
    title: "Vexa Mini",
    rootId: "mini-root",
    entry: "cockpit-mini",
    fonts: BOTH_FONTS,
    rootFont: true,
    errorHeading: "MINI ERROR",
    preloads: [M, S, "cockpit-surface-capabilities", "useCockpitProjectInventory", "useVexaCockpitState", "ghost-surface-state"],
  },
  "halo.html": {
    title: "Vexa HALO",
    rootId: "halo-root",
    entry: "halo",
    fonts: BOTH_FONTS,
    rootFont: true,
    errorHeading: "HALO ERROR",
    preloads: [M, S, "useVexaCockpitState", "detached-scrollbar-theme", "ghost-surface-state", "agent-tracker-strip", "AgentTrackerStrip"],
  },
  "ghost.html": {
    title: "Vexa Ghost",
    rootId: "ghost-root",
    entry: "ghost",
    fonts: ["JetBrains Mono"],
    rootFont: true,
    errorHeading: "GHOST ERROR",
    preloads: [
      M,
      S,
      "useVexaCockpitState",
      "agent-tracker-strip",
      "AgentTrackerStrip",
      "vexa-doctor-snapshot",
      "detached-scrollbar-theme",
      "ghost-surface-state",
    ],
  },
  "assistant.html": {
    title: "Vexa Assistant",
    rootId: "assistant-root",
    entry: "assistant",
    fonts: BOTH_FONTS,
    rootFont: true,
    errorHeading: null,
    preloads: [M, "assistant-project-scope", "assistant-prompt-suggestions", "project-limit-contract"],
  },
};

const fontWeights: Record<string, number[]> = {
  "JetBrains Mono": [400, 500, 600, 700, 800],
  Outfit: [300, 400, 500, 600, 700, 800],
};

const MODULE_FILE = /^([A-Za-z-]+)-([A-Za-z0-9_-]{8})\.js$/;

function sorted(list: Iterable<string>): string[] {
  return [...list].sort();
}

function readDist(path: string): string {
  return readFileSync(join(distDir, path), "utf8");
}

// Built modules keyed by name: file name and text.
function builtModules(): Map<string, { file: string; code: string }> {
  const modules = new Map<string, { file: string; code: string }>();
  for (const file of readdirSync(join(distDir, "assets"))) {
    if (!file.endsWith(".js")) continue;
    const match = MODULE_FILE.exec(file);
    expect(match, `module file name ${file}`).not.toBeNull();
    const name = match![1];
    expect(modules.has(name), `module ${name} built twice`).toBe(false);
    modules.set(name, { file, code: readDist(`assets/${file}`) });
  }
  return modules;
}

function moduleNameOf(file: string): string {
  const base = file.replace(/^.*\//, "");
  const match = MODULE_FILE.exec(base);
  if (!match) throw new Error(`not a module file: ${file}`);
  return match[1];
}

// Static imports and re-exports of a built module ("./x-hash.js"); a dynamic
// import() is a call and does not match.
function staticImportsOf(code: string): string[] {
  const found = new Set<string>();
  for (const m of code.matchAll(/\b(?:import|export)\s*(?:[\w$*{}\s,]*?\bfrom\s*)?["'](\.\/[^"']+\.js)["']/g)) found.add(moduleNameOf(m[1]));
  return sorted(found);
}

function dynamicImportsOf(code: string): string[] {
  const found = new Set<string>();
  for (const m of code.matchAll(/\bimport\(\s*[`"'](\.\/[^`"']+\.js)[`"']\s*\)/g)) found.add(moduleNameOf(m[1]));
  return sorted(found);
}

function parseHtml(html: string): Document {
  const window = new Window({ settings: { disableJavaScriptEvaluation: true, disableJavaScriptFileLoading: true, disableCSSFileLoading: true } });
  return new window.DOMParser().parseFromString(html, "text/html") as unknown as Document;
}

describe.skipIf(!haveDist)("page bundle modules", () => {
  it("holds exactly the fixed modules, each named <name>-<8 character hash>.js", () => {
    expect(sorted(builtModules().keys())).toEqual(sorted(Object.keys(staticImports)));
  });

  it("imports statically exactly the fixed modules", () => {
    const modules = builtModules();
    for (const [name, expected] of Object.entries(staticImports)) {
      expect(staticImportsOf(modules.get(name)!.code), `static imports of ${name}`).toEqual(sorted(expected));
    }
  });

  it("loads the eight views lazily from main, and main again from GiveToAgent", () => {
    const modules = builtModules();
    expect(dynamicImportsOf(modules.get("main")!.code)).toEqual(sorted(lazyViews));
    expect(dynamicImportsOf(modules.get("GiveToAgent")!.code)).toEqual(["main"]);
    for (const name of Object.keys(staticImports)) {
      if (name === "main" || name === "GiveToAgent") continue;
      expect(dynamicImportsOf(modules.get(name)!.code), `dynamic imports of ${name}`).toEqual([]);
    }
  });
});

describe.skipIf(!haveDist)("entry documents", () => {
  it.each(Object.entries(documents))("%s declares its title, root, entry module and preloads", (file, shape) => {
    const doc = parseHtml(readDist(file));
    expect(doc.documentElement.getAttribute("lang")).toBe("en");
    expect(doc.querySelector("meta[charset]")?.getAttribute("charset")).toBe("UTF-8");
    expect(doc.querySelector('meta[name="viewport"]')?.getAttribute("content")).toBe("width=device-width, initial-scale=1.0");
    expect(doc.title).toBe(shape.title);
    expect([...doc.body.children].map((el) => el.id)).toEqual([shape.rootId]);

    const entries = [...doc.querySelectorAll('script[type="module"]')];
    expect(entries).toHaveLength(1);
    expect(entries[0].hasAttribute("crossorigin")).toBe(true);
    expect(moduleNameOf(entries[0].getAttribute("src")!)).toBe(shape.entry);

    const preloads = [...doc.querySelectorAll('link[rel="modulepreload"]')];
    expect(sorted(preloads.map((l) => moduleNameOf(l.getAttribute("href")!)))).toEqual(sorted(shape.preloads));
    for (const link of preloads) expect(link.hasAttribute("crossorigin")).toBe(true);
  });

  it.each(Object.entries(documents))("%s carries its inline error screen only where it has one", (file, shape) => {
    const doc = parseHtml(readDist(file));
    const inline = [...doc.querySelectorAll("script:not([src])")].map((s) => s.textContent ?? "");
    if (shape.errorHeading === null) {
      expect(inline).toEqual([]);
    } else {
      expect(inline).toHaveLength(1);
      expect(inline[0]).toContain(`"${shape.errorHeading}"`);
      expect(inline[0]).toContain(`"${shape.rootId}"`);
    }
  });

  it.each(Object.entries(documents))("%s requests its fonts from the bundle itself", (file, shape) => {
    const doc = parseHtml(readDist(file));
    const families = new Map<string, number[]>();
    for (const link of doc.querySelectorAll('link[rel="stylesheet"]')) {
      const href = link.getAttribute("href")!;
      expect(href, "style sheet from the app origin").toMatch(/^\/assets\/[^/]+\.css$/);
      const css = readDist(href.slice(1));
      for (const face of css.match(/@font-face\s*{[^}]*}/g) ?? []) {
        const family = /font-family:\s*["']?([^;"']+)/.exec(face)![1];
        expect(face).toMatch(/font-display:\s*swap/);
        const url = /url\(["']?([^)"']+)["']?\)/.exec(face)![1];
        expect(url).toMatch(/^\/assets\/.+\.woff2$/);
        expect(existsSync(join(distDir, url.slice(1))), `${url} is in the bundle`).toBe(true);
        families.set(family, [...(families.get(family) ?? []), Number(/font-weight:\s*(\d+)/.exec(face)![1])]);
      }
    }
    expect(sorted(families.keys())).toEqual(sorted(shape.fonts));
    for (const [family, weights] of families) expect(weights.sort((a, b) => a - b)).toEqual(fontWeights[family]);
    if (shape.rootFont) {
      const style = doc.querySelector("head style")?.textContent ?? "";
      expect(style).toContain(`#${shape.rootId}`);
      // The shared mono token, with the document's own fonts for a page whose script never ran.
      expect(style.replace(/["']/g, "").replace(/,\s+/g, ",")).toContain(`font-family:var(--vexa-font-mono,${shape.fonts.join(",")},monospace)`);
    } else {
      expect(doc.querySelector("head style")).toBeNull();
    }
  });

  it("index.html links the web manifest and marks its body", () => {
    const doc = parseHtml(readDist("index.html"));
    expect(doc.querySelector('link[rel="manifest"]')?.getAttribute("href")).toBe("/vexa.webmanifest");
    expect(doc.body.className).toBe("bg-black");
  });
});

describe.skipIf(!haveDist)("web manifest, service worker and horizon art", () => {
  it("describes the app with the day horizon as its icon", () => {
    expect(JSON.parse(readDist("vexa.webmanifest"))).toEqual({
      name: "Vexa-Monitor",
      short_name: "Vexa",
      description: "AI monitoring and control-room product.",
      start_url: "/",
      scope: "/",
      display: "standalone",
      background_color: "#000000",
      theme_color: "#000000",
      icons: [{ src: "/assets/full-horizon/day.svg", sizes: "any", type: "image/svg+xml", purpose: "any" }],
    });
  });

  it("ships the service worker at the root", () => {
    expect(existsSync(join(distDir, "vexa-web-push-sw.js"))).toBe(true);
  });

  it.each([
    ["day", "Scenic day horizon cockpit plate", "#07172d"],
    ["night", "Scenic night horizon cockpit plate", "#020617"],
    ["sunrise", "Scenic early horizon cockpit plate", "#170f2b"],
    ["sunset", "Scenic late horizon cockpit plate", "#120b2b"],
  ])("the %s drawing is a labelled image with its own sky", (scene, label, skyTop) => {
    const svg = readDist(`assets/full-horizon/${scene}.svg`);
    const open = /<svg\b[^>]*>/.exec(svg)![0];
    expect(open).toContain('viewBox="0 0 2200 720"');
    expect(open).toContain('role="img"');
    expect(open).toContain(`aria-label="${label}"`);
    const sky = /<linearGradient id="sky"[\s\S]*?<\/linearGradient>/.exec(svg)![0];
    expect(sky.match(/<stop /g)).toHaveLength(5);
    expect(sky).toContain(`stop-color="${skyTop}"`);
  });
});
