// The Mission Control Guide's fixed texts: the operator brief, the six
// orientation cards, the page map, setup and readiness, and the trust signals.
import type { GuideTone } from "../../guide/close-and-quit";

export interface GuideCard {
  title: string;
  tone: GuideTone;
  badge?: string;
  items: readonly string[];
}

export interface GuideTile {
  label: string;
  value: string;
  detail: string;
  tone: GuideTone;
}

export const BRIEF = {
  title: "OPERATOR BRIEF",
  lead: "Vexa-Monitor is a truth-first AI operations cockpit. Its job is to help you read usage, spend, runway, alerts, and provider/model activity without blurring authoritative API telemetry into estimated browser-side observations.",
  follow:
    "Read badges literally, trust mode boundaries literally, and treat differences between API and Zodovira as provenance clues before treating them as bugs.",
  badges: [
    ["API / VERIFIED", "verified"],
    ["FRONTIER / ESTIMATED", "estimated"],
    ["SHOWCASE + SANDBOX", "demo"],
    ["LIVE-ONLY OUTBOUND", "current"],
  ] as ReadonlyArray<readonly [string, GuideTone]>,
  tiles: [
    { label: "PRIMARY TRUTH", value: "API telemetry", detail: "Verified and operationally authoritative.", tone: "verified" },
    { label: "SECONDARY TRUTH", value: "Zodovira / DOM", detail: "Estimated browser tracker visibility only.", tone: "estimated" },
    { label: "OUTBOUND WARNINGS", value: "Email / SMS / WhatsApp", detail: "Live mode only, with real backend readiness checks.", tone: "current" },
    { label: "SAFE MODES", value: "Showcase + Sandbox", detail: "Both stay quarantined from live telemetry, config, and history.", tone: "demo" },
  ] as readonly GuideTile[],
};

export const RULES_CARD: GuideCard = {
  title: "READ THIS LITERALLY",
  tone: "current",
  badge: "TRUTH RULES",
  items: [
    "Live is the only operational truth mode.",
    "Showcase and Sandbox never count as live telemetry, config, or outbound delivery.",
    "API telemetry is primary; Zodovira/DOM telemetry is secondary and estimated.",
    "If a panel says unconfigured, disabled, cooldown, or blocked_non_live, treat it as real state rather than decoration.",
  ],
};

export const FIRST_STEPS_CARD: GuideCard = {
  title: "FIRST 90 SECONDS",
  tone: "verified",
  badge: "USE THIS FLOW",
  items: [
    "Start in Live if you want real data. Use Showcase to explain the product and Sandbox to test safely.",
    "Open Control Center to confirm provider credentials, background status, plan context, and notification readiness.",
    "Check Cockpit, Burn, and Limits together so you can see spend pressure, runway, and enforcement state in one pass.",
    "Use Billing or Providers when you need deeper attribution instead of trying to over-read the top-level dashboard.",
  ],
};

export const ORIENTATION_CARDS: readonly GuideCard[] = [
  {
    title: "TELEMETRY CLASSES",
    tone: "verified",
    badge: "SEPARATED BY DESIGN",
    items: [
      "API telemetry is verified backend/provider-side usage and should be treated as the closest thing to billing truth inside the app.",
      "Zodovira/DOM telemetry is browser-tracker signal from supported web apps. It is model-aware and operationally useful, but estimated by design.",
      "The system is intentionally built to show both without flattening them into one unlabeled number.",
    ],
  },
  {
    title: "MODE BOUNDARIES",
    tone: "demo",
    badge: "QUARANTINED",
    items: [
      "Live reads and writes real backend state.",
      "Showcase is curated demo telemetry and stays presentation-safe.",
      "Sandbox is isolated editable demo/local state and must never leak into live telemetry, history, credits, or config.",
    ],
  },
  {
    title: "OUTBOUND WARNING CHANNELS",
    tone: "current",
    badge: "CURRENTLY ACTIVE",
    items: [
      "Email, SMS, and WhatsApp are real outbound channels when the backend is configured, the channel is enabled, a recipient is saved, and the app is in Live mode.",
      "Control Center now shows readiness, recent attempts, cooldown truth, last sent, and last failure for each channel.",
      "Manual tests run through the same shared backend observability path instead of a fake shortcut.",
    ],
  },
  {
    title: "LIMITS + ENFORCEMENT",
    tone: "current",
    badge: "OPT-IN",
    items: [
      "Limits can be applied at global, provider, model, and project scope.",
      "Blocking is opt-in. Observe-only behavior must stay explicitly observable instead of pretending a block happened.",
      "Kill switch state is real operational state, not a decorative warning badge.",
    ],
  },
  {
    title: "CAPTURE PATHS",
    tone: "estimated",
    badge: "READ SCOPE",
    items: [
      "Background Recording controls supported API collectors plus Zodovira heartbeat visibility.",
      "Proxy capture is the request-side path for supported providers when your client points at Vexa's local proxy.",
      "Zodovira coverage is limited to supported browser chat surfaces: the ChatGPT, Claude, Gemini and Google AI Studio web apps.",
    ],
  },
  {
    title: "WHEN SOURCES DISAGREE",
    tone: "estimated",
    badge: "NOT ALWAYS A BUG",
    items: [
      "API-only activity usually means verified usage exists without a matching tracked browser session.",
      "Zodovira-only activity usually means a supported web session was tracked without matching verified API usage in scope.",
      "Different timing windows, host coverage, and source boundaries can all produce valid disagreement.",
    ],
  },
];

export const CLOSING_PANEL = {
  title: "CLOSING VS QUITTING",
  lead: "What keeps running, and what alerts, after you close a window or quit Vexa.",
  badge: "WHAT STAYS RUNNING",
};

export const PAGE_MAP = {
  title: "PAGE MAP",
  lead: "Use the page that matches the question you are trying to answer instead of overloading one surface.",
  badge: "CURRENT PRODUCT MAP",
  cards: [
    {
      title: "COCKPIT / DASHBOARD",
      tone: "current",
      items: [
        "Use this for the fastest read on provider pressure, spend, alerts, request flow, and whether the app is looking at verified live telemetry or a quarantined demo mode.",
      ],
    },
    {
      title: "CONTROL CENTER",
      tone: "verified",
      items: [
        "This is the operator setup surface: provider credentials, plan context, warning channels, background recording, notification readiness, and live system health.",
      ],
    },
    {
      title: "LIMITS",
      tone: "current",
      items: [
        "Global, provider, model, and project controls live here. Limits are opt-in. This is also where observe-only vs blocking behavior must be read literally.",
      ],
    },
    {
      title: "BURN / TOKEN INTELLIGENCE",
      tone: "estimated",
      items: [
        "Use this for runway, pace direction, confidence, and plan pressure. API and Zodovira runway remain separated on purpose because they are built from different truth classes.",
      ],
    },
    {
      title: "BILLING",
      tone: "current",
      items: [
        "Use Billing when you need slicing, exports, provider comparisons, and side-by-side API vs Zodovira cost context without collapsing them into one unlabeled number.",
      ],
    },
    {
      title: "PROVIDERS / PROJECTS",
      tone: "current",
      items: [
        "Provider pages explain provider-local activity and model mix. Projects scope analysis and limits, but they do not redefine the telemetry class underneath the numbers.",
      ],
    },
    {
      title: "LIVE TERMINAL",
      tone: "verified",
      items: [
        "This is the audit surface for real runtime events: collector status, rule/observe decisions, dispatch results, and operator-facing diagnostics that should not be hidden.",
      ],
    },
    {
      title: "IN-APP HUD",
      tone: "current",
      items: [
        "The HUD is a compact always-available command surface inside the app, not a detached window. It stays useful by showing only the highest-priority shared state.",
      ],
    },
  ] as readonly GuideCard[],
};

export const SETUP_CARDS: readonly GuideCard[] = [
  {
    title: "OPERATOR SETUP",
    tone: "verified",
    items: [
      "Connect provider credentials or vault-backed access in Control Center.",
      "Add plan / balance context for providers where runway matters.",
      "Verify background recording, proxy support, and Zodovira heartbeat before assuming the app is missing data.",
    ],
  },
  {
    title: "FRONTIER CHECKLIST",
    tone: "estimated",
    items: [
      "Install the Vexa-Tracker extension if you want browser-side model visibility.",
      "Refresh or reopen supported tabs after install/update so the tracker can attach.",
      "Do not expect Zodovira signal from native apps, unsupported hosts, or API-only workflows.",
    ],
  },
  {
    title: "NOTIFICATION READINESS",
    tone: "current",
    items: [
      "A channel is only ready when backend provider config is present, the channel is enabled, a recipient is saved, and the app is in Live mode.",
      "Email depends on SMTP config. SMS and WhatsApp depend on Twilio sender/auth config.",
      "Cooldown is part of truthful state and should be read as suppression, not failure.",
    ],
  },
  {
    title: "LIMITS READINESS",
    tone: "current",
    items: [
      "Treat Save & Sync literally. Local drafts are not real backend state until persisted.",
      "Use Limits plus Control Center together when testing enforcement and warning delivery.",
      "If only one model should be active, verify the saved backend truth matches the visible UI state.",
    ],
  },
];

export const TRUST_CARDS: readonly GuideCard[] = [
  {
    title: "API ONLY",
    tone: "verified",
    items: ["Verified backend usage exists, but no supported tracked browser session was observed for the same provider/time slice."],
  },
  {
    title: "FRONTIER ONLY",
    tone: "estimated",
    items: ["Supported browser activity was seen, but there is no matching verified API usage in scope. That is a scope clue first, not automatically a bug."],
  },
  {
    title: "RUNWAY UNAVAILABLE",
    tone: "current",
    items: ["Either plan context is missing, recent burn is too quiet, or the source class does not have enough clean signal to forecast honestly yet."],
  },
  {
    title: "NOTIFICATION NOT READY",
    tone: "current",
    items: [
      "Read readiness literally. A channel can be disabled, missing a recipient, missing SMTP/Twilio config, cooling down, or blocked because the app is not in Live mode.",
    ],
  },
];
