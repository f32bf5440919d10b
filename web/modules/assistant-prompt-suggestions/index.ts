// Prompt chips of both assistant surfaces: ready-made questions chosen for the
// view the operator is looking at, the selected project and the alert
// posture. Pure and self-contained: this module imports nothing.

export interface PromptSuggestion {
  id: string;
  intent: string;
  label: string;
  prompt: string;
}

type Row = readonly [id: string, intent: string, label: string, prompt: string];

const FIXED: Readonly<Record<string, Row>> = Object.freeze({
  "limits-posture": [
    "limits-posture",
    "explain-view",
    "LIMITS POSTURE",
    "Explain the available Limits context: current headroom, warning thresholds, hard caps, and what is enforcing right now.",
  ],
  "spend-posture": [
    "spend-posture",
    "explain-view",
    "SPEND POSTURE",
    "Explain the available Billing context: current spend, burn pressure, headroom, and any limit evidence that changes operator priority.",
  ],
  "burn-pressure": [
    "burn-pressure",
    "explain-view",
    "BURN PRESSURE",
    "Explain the available Burn Rate context: current pace, runway risk, threshold pressure, and what evidence is missing.",
  ],
  "flight-rules": [
    "flight-rules",
    "explain-view",
    "FLIGHT RULES",
    "Explain the available Flight Rules context: observe/reroute posture, recent trigger evidence, and the first verification step.",
  ],
  "setup-posture": [
    "setup-posture",
    "explain-view",
    "SETUP POSTURE",
    "Explain the available Control Center context: what is ready, what is missing, and which setup item should be verified first.",
  ],
  "eval-signals": [
    "eval-signals",
    "explain-view",
    "EVAL SIGNALS",
    "Explain the available evaluation context: strongest signals, anomalies, and what should be verified before acting on the result.",
  ],
  "limit-headroom": [
    "limit-headroom",
    "suggest-limits",
    "LIMIT HEADROOM",
    "Check current budget headroom and burn pace, then explain whether warning thresholds or hard caps should change.",
  ],
  "limit-enforcement": [
    "limit-enforcement",
    "why-trigger",
    "ENFORCEMENT",
    "Explain any active warning, hard cap, or kill-switch enforcement using only the visible Vexa limit evidence.",
  ],
  "source-truth": [
    "source-truth",
    "setup-help",
    "SOURCE TRUTH",
    "Separate API telemetry from Zodovira browser signals and explain any stale, missing, or out-of-sync state.",
  ],
  "project-scope": [
    "project-scope",
    "setup-help",
    "PROJECT SCOPE",
    "Explain what project scope is available here and what must be selected before project-specific answers are safe.",
  ],
  "alert-paths": [
    "alert-paths",
    "configure-alerts",
    "ALERT PATHS",
    "Explain the active budget alert and which notification paths are ready, blocked, disabled, or cooling down.",
  ],
  "alert-readiness-demo": [
    "alert-readiness-demo",
    "configure-alerts",
    "ALERT READINESS",
    "Explain the notification posture available in this mode and what live-only delivery checks cannot be performed here.",
  ],
  "alert-readiness": [
    "alert-readiness",
    "configure-alerts",
    "ALERT READINESS",
    "Explain which notification paths are configured, ready, blocked, or cooling down, and what would trigger warning delivery.",
  ],
  "vexa-posture": [
    "vexa-posture",
    "explain-posture",
    "VEXA POSTURE",
    "Explain the current Vexa posture: nominal signals, risky signals, missing evidence, and the first operator action.",
  ],
  "cost-tradeoffs": [
    "cost-tradeoffs",
    "optimize-cost",
    "COST TRADEOFFS",
    "Using current Vexa summaries, recommend safer or cheaper provider-model choices and explain the tradeoffs.",
  ],
  "setup-gaps": [
    "setup-gaps",
    "setup-help",
    "SETUP GAPS",
    "List readiness gaps for keys, proxy/background capture, Flight Rules, limits, and notifications using only available setup state.",
  ],
});

const VIEW_SUGGESTION: Readonly<Record<string, string>> = Object.freeze({
  limits: "limits-posture",
  billing: "spend-posture",
  burn: "burn-pressure",
  flight_rules: "flight-rules",
  control: "setup-posture",
  analysis: "eval-signals",
  evaluate: "eval-signals",
});

const VIEW_LABELS: Readonly<Record<string, string>> = Object.freeze({
  dashboard: "Dashboard",
  billing: "Billing",
  burn: "Burn Rate",
  limits: "Limits",
  alerts_center: "Alerts",
  control: "Control Center",
  analysis: "Analysis",
  flight_rules: "Flight Rules",
  alerts: "Terminal",
  terminal: "Terminal",
  evaluate: "Evaluate",
  sandbox: "Sandbox",
  assistant: "Assistant",
});

// The view's name inside chip prompts; unlabelled ids are used as they are.
export function suggestionViewLabel(view: string): string {
  const id = view.trim().toLowerCase();
  if (id === "" || id === "unknown") return "Vexa";
  return Object.prototype.hasOwnProperty.call(VIEW_LABELS, id) ? VIEW_LABELS[id] : id;
}

const toSuggestion = ([id, intent, label, prompt]: Row): PromptSuggestion => ({ id, intent, label, prompt });

const collapse = (text: string) => text.replace(/\s+/g, " ").trim();

export interface SuggestionInputs {
  currentView?: string | null;
  selectedProjectName?: string | null;
  projectContextAvailable?: boolean;
  notificationSummary?: unknown;
  currentBudgetAlert?: unknown;
  maxChips?: unknown;
}

function posture(summary: unknown): string {
  const value = (summary as { posture?: unknown } | null | undefined)?.posture;
  return typeof value === "string" ? value.trim().toLowerCase() : "";
}

export function promptSuggestions(inputs: SuggestionInputs = {}): PromptSuggestion[] {
  const view =
    String(inputs.currentView ?? "")
      .trim()
      .toLowerCase() || "dashboard";
  const viewLabel = suggestionViewLabel(view);
  const project = inputs.projectContextAvailable ? String(inputs.selectedProjectName ?? "").trim() : "";
  const out: PromptSuggestion[] = [];
  const seen = new Set<string>();
  const add = (s: PromptSuggestion) => {
    const prompt = collapse(s.prompt);
    if (prompt === "" || collapse(s.label) === "") return;
    const key = s.prompt.toLowerCase();
    if (seen.has(key)) return;
    seen.add(key);
    out.push(s);
  };
  const fixed = (id: string) => add(toSuggestion(FIXED[id]));

  const viewId = VIEW_SUGGESTION[view];
  if (viewId) fixed(viewId);
  else
    add({
      id: "page-context",
      intent: "explain-view",
      label: "PAGE CONTEXT",
      prompt: `Explain the available ${viewLabel} context using only current Vexa evidence, and call out anything that is stale or missing.`,
    });
  if (view === "limits" || view === "billing" || view === "burn") {
    fixed("limit-headroom");
    fixed("limit-enforcement");
  }
  if (["dashboard", "control", "cockpit", "frontier"].includes(view)) fixed("source-truth");
  if (project !== "") {
    add({
      id: "project-posture",
      intent: "explain-posture",
      label: "PROJECT POSTURE",
      prompt: `For selected project ${project}, explain configured providers, project-scoped limits, and what is missing for truthful project-specific usage or runway.`,
    });
    add({
      id: "project-limits",
      intent: "suggest-limits",
      label: "PROJECT LIMITS",
      prompt: `For selected project ${project}, review project limit configuration and explain any safer warning or cap adjustments without assuming unverified spend.`,
    });
  } else if (view === "projects" || view === "presets" || view === "control") fixed("project-scope");
  const alertPosture = posture(inputs.notificationSummary);
  if (alertPosture !== "" && alertPosture !== "unknown") {
    if (inputs.currentBudgetAlert) fixed("alert-paths");
    else fixed(alertPosture === "demo" ? "alert-readiness-demo" : "alert-readiness");
  }
  fixed("vexa-posture");
  fixed("cost-tradeoffs");
  fixed("setup-gaps");

  const max = typeof inputs.maxChips === "number" && !Number.isNaN(inputs.maxChips) ? inputs.maxChips : 7;
  return out.slice(0, Math.max(1, max));
}
