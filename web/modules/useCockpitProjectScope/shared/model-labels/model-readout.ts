// The model readout text with its effort, thinking, fast and interaction-mode
// marks, as the display preferences ask. Pure.
import { effortToken, interactionMode, providerFamily } from "./model-label";
import type { ActiveModel } from "./active-model";

export interface ReadoutPrefs {
  frontierInteractionModeDisplay?: string;
  showFrontierFastIndicator?: boolean;
}

export interface ModelReadout {
  text: string;
  fast: boolean;
  modeBadge: string | null;
  thinking: boolean;
}

const CLAUDE_RAW_EFFORT = /^[A-Za-z][A-Za-z0-9 -]{0,15}$/;

function effortMark(model: ActiveModel, compact: boolean): string {
  const family = providerFamily(model.provider);
  const effort = (model.effort ?? "").trim().toLowerCase();
  const token = effortToken(effort);
  if (token) {
    if (effort === "extended" && (family === "claude" || family === "gemini")) return compact ? "EXT" : "Extended";
    return compact ? token.token : token.label;
  }
  if (family === "claude" && effort === "") {
    const raw = (model.rawEffortLabel ?? "").trim();
    if (CLAUDE_RAW_EFFORT.test(raw)) return raw.toUpperCase();
  }
  return "";
}

export function modelReadout(model: ActiveModel, prefs: ReadoutPrefs = {}, compact = true): ModelReadout {
  const label = model.label;
  if (model.source === "api") return { text: label, fast: false, modeBadge: null, thinking: false };
  let text = label;
  const mark = effortMark(model, compact);
  const effortWord = effortToken(model.effort)?.label ?? mark;
  if (mark !== "" && !text.toLowerCase().includes(effortWord.toLowerCase()) && !text.toLowerCase().includes(mark.toLowerCase())) {
    text += ` · ${mark}`;
  }
  const thinking = model.thinking === true;
  if (thinking) text += compact ? " · THINK" : " · THINKING";
  const fast = model.speedMode === "fast" && prefs.showFrontierFastIndicator !== false;
  if (fast) text = `⚡ ${text}`;
  const mode = interactionMode(model.interactionMode);
  const display = prefs.frontierInteractionModeDisplay ?? "smart";
  let modeBadge: string | null = null;
  if (mode !== null && display !== "off") {
    if (mode === "chat") modeBadge = display === "always" ? "CHAT" : null;
    else modeBadge = mode.toUpperCase();
  }
  return { text, fast, modeBadge, thinking };
}
