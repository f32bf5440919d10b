// A model label laid out for compact cells: family, version, variant and a
// tier badge ("Gemini 2.5 Flash HIGH", "GPT-5.4 Ext"). Pure.
import { cleanModelLabel } from "./model-label";

export interface ModelPresentation {
  fast: boolean;
  fullLabel: string;
  compactInline: string;
  compactWithTier: string;
  compactWidthLabel: string;
  tinyCardLabel: string;
  familyLine: string;
  familyVersionLine: string;
  variantLine: string;
  tierLabel: string;
  tierBadge: string;
  isStructured: boolean;
  title: string;
  ariaLabel: string;
}

interface Tier {
  label: string;
  badge: string;
  effort: boolean;
}

const FAST_MARK = "⚡";

function shortVariant(variant: string): string {
  return variant === "Flash-Lite" ? "F-Lite" : variant;
}

function normaliseVariant(rest: string): string {
  return rest
    .replace(/\bflash[- ]lite\b/gi, "Flash-Lite")
    .replace(/\bflash\b/gi, "Flash")
    .replace(/\bpro\b/gi, "Pro")
    .replace(/\s+/g, " ")
    .trim();
}

function tierOf(label: string): Tier | null {
  if (/^gemini\b/i.test(label)) {
    const effort = /\b(low|medium|med|high)$/i.exec(label);
    if (effort) {
      const word = effort[1].toLowerCase();
      const full = word === "med" ? "medium" : word;
      return { label: full[0].toUpperCase() + full.slice(1), badge: full === "medium" ? "MED" : full.toUpperCase(), effort: true };
    }
  }
  if (/\b(ext|extended)\b/i.test(label)) return { label: "Extended", badge: "EXT", effort: false };
  if (/\b(std|standard)\b/i.test(label)) return { label: "Standard", badge: "STD", effort: false };
  return null;
}

function coreName(label: string, tier: Tier | null): string {
  let core = label;
  if (tier?.effort) core = core.replace(/\s*\b(low|medium|med|high)$/i, "");
  core = core.replace(/\b(extended|standard|ext|std)\b(\s+thinking\b)?/gi, "");
  return core.replace(/\s+/g, " ").trim();
}

function shorten(label: string): string {
  return label.replace(/\bExtended\b/g, "Ext").replace(/\bStandard\b/g, "Std");
}

export function modelPresentation(label: unknown, sourceLabel = ""): ModelPresentation {
  let text = cleanModelLabel(label) || "Unknown";
  const fast = text.startsWith(FAST_MARK);
  if (fast) text = text.slice(FAST_MARK.length).trim() || "Unknown";
  text = text.replace(/[·|]/g, " ").replace(/\s+/g, " ").trim();
  const mark = (s: string) => (fast ? `${FAST_MARK} ${s}` : s);
  const tier = tierOf(text);
  const core = coreName(text, tier);
  const showBadge = tier !== null && (tier.effort || tier.badge === "EXT");
  const badge = showBadge && tier ? tier.badge : "";
  const withBadge = (s: string) => (badge ? `${s} ${badge}` : s);
  const source = sourceLabel.trim();
  const finish = (p: Omit<ModelPresentation, "fast" | "title" | "ariaLabel">, gemini: boolean): ModelPresentation => ({
    ...p,
    fullLabel: mark(p.fullLabel),
    compactInline: mark(p.compactInline),
    compactWithTier: mark(p.compactWithTier),
    compactWidthLabel: mark(p.compactWidthLabel),
    tinyCardLabel: mark(p.tinyCardLabel),
    fast,
    title: source ? `${source} · ${mark(p.fullLabel)}` : mark(p.fullLabel),
    ariaLabel: source ? (gemini ? `${source} ${p.fullLabel}` : `${source} model ${p.fullLabel}`) : p.fullLabel,
  });

  const geminiBare = /^Gemini (Flash-Lite|Flash|Pro|Deep Think)$/i.exec(normaliseVariant(core));
  if (geminiBare) {
    const variant = normaliseVariant(geminiBare[1]).replace(/^deep think$/i, "Deep Think");
    const tinyTier = tier ? (tier.effort ? tier.label : tier.badge === "EXT" ? "Ext" : "") : "";
    return finish(
      {
        fullLabel: `Gemini ${variant}${tier ? ` · ${tier.label}` : ""}`,
        compactInline: `Gemini ${variant}`,
        compactWithTier: withBadge(`Gemini ${variant}`),
        compactWidthLabel: withBadge(variant),
        tinyCardLabel: [shortVariant(variant), tinyTier].filter(Boolean).join(" "),
        familyLine: "Gemini",
        familyVersionLine: "Gemini",
        variantLine: variant,
        tierLabel: tier?.label ?? "",
        tierBadge: badge,
        isStructured: true,
      },
      true,
    );
  }

  const geminiVersion = /^Gemini (\d+(?:\.\d+)?)\s*(.*)$/i.exec(core);
  if (geminiVersion) {
    const version = geminiVersion[1];
    const rest = normaliseVariant(
      geminiVersion[2]
        .replace(/\bthinking\b/gi, "")
        .replace(/\b(preview|latest)\b.*$/i, "")
        .replace(/\b\d{4}-?\d{2}-?\d{2}\b|\b\d{2}-\d{2}\b/g, ""),
    );
    const variant = rest || "Model";
    const compact = `Gemini ${version}${rest ? ` ${rest}` : ""}`;
    const tinyTier = tier ? (tier.effort ? tier.label : tier.badge === "EXT" ? "Ext" : "") : "";
    const saysTier = tier !== null && new RegExp(`\\b${tier.label}\\b`, "i").test(compact);
    return finish(
      {
        fullLabel: tier && !saysTier ? `${compact} · ${tier.label}` : compact,
        compactInline: compact,
        compactWithTier: withBadge(compact),
        compactWidthLabel: withBadge(`${version} ${variant}`),
        tinyCardLabel: [version, variant, tinyTier].filter(Boolean).join(" "),
        familyLine: "Gemini",
        familyVersionLine: `Gemini ${version}`,
        variantLine: variant,
        tierLabel: tier?.label ?? "",
        tierBadge: badge,
        isStructured: true,
      },
      true,
    );
  }

  const gpt = /^GPT-(\d+(?:\.\d+)?)(?:\s+(.*))?$/i.exec(core);
  if (gpt && tier?.badge === "EXT") {
    const variant = (gpt[2] ?? "").replace(/\bthinking\b/gi, "").trim();
    const base = `GPT-${gpt[1]}${variant ? ` ${variant}` : ""}`;
    return finish(
      {
        fullLabel: `${base} Extended`,
        compactInline: base,
        compactWithTier: `${base} Ext`,
        compactWidthLabel: `${base} Ext`,
        tinyCardLabel: `${base} Ext`,
        familyLine: "GPT",
        familyVersionLine: `GPT-${gpt[1]}`,
        variantLine: "Ext",
        tierLabel: "Extended",
        tierBadge: "EXT",
        isStructured: true,
      },
      false,
    );
  }

  const short = shorten(text);
  return finish(
    {
      fullLabel: text,
      compactInline: short,
      compactWithTier: short,
      compactWidthLabel: short,
      tinyCardLabel: short,
      familyLine: "",
      familyVersionLine: "",
      variantLine: "",
      tierLabel: tier?.label ?? "",
      tierBadge: tier?.badge ?? "",
      isStructured: false,
    },
    false,
  );
}
