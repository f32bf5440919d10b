// The creation dialog's record and texts. A name already in the store is
// refused: the store's add would overwrite that project.
import { PROJECT_COLORS, duplicateProjectText, type JsonObject } from "../../shared";
import { money } from "./formats";
import { shapeLabel } from "./shapes";

export const SPAWN_ICONS = ["🚀", "🧠", "⚡", "🔮", "🛡", "💎", "🌀", "🎯", "🔬", "💻", "🌐", "🔥"] as const;

export interface SpawnForm {
  name: string;
  shape: string;
  icon: string;
  color: string;
  logo: string | null;
  budget: number;
  providers: string[];
  models: string[];
}

export const emptySpawnForm = (): SpawnForm => ({
  name: "",
  shape: "hexagon",
  icon: "🚀",
  color: PROJECT_COLORS[0],
  logo: null,
  budget: 500,
  providers: [],
  models: [],
});

export const spawnName = (form: Pick<SpawnForm, "name">) => form.name.trim().toUpperCase();

export function spawnRefusal(form: SpawnForm, existing: Record<string, unknown>): string | null {
  const name = spawnName(form);
  return name !== "" && Object.hasOwn(existing, name) ? duplicateProjectText(name) : null;
}

// New projects start with limits bypassed.
export function spawnRecord(form: SpawnForm): { name: string; data: JsonObject } {
  const limit = Number.isFinite(form.budget) && form.budget >= 0 ? form.budget : 500;
  return {
    name: spawnName(form),
    data: {
      icon: form.icon,
      shape: form.shape,
      color: form.color,
      logo: form.logo,
      limit,
      warning: Math.round(limit * 0.8),
      unlimited: true,
      providers: Object.fromEntries(form.providers.map((p) => [p, { tpm: 0, cost: 0 }])),
      models: [...form.models],
    },
  };
}

export function spawnPreview(form: SpawnForm): { name: string; line: string } {
  const p = form.providers.length;
  const m = form.models.length;
  return {
    name: spawnName(form) || "UNTITLED",
    line: `${shapeLabel(form.shape)} · ${money(form.budget)} budget · ${p} provider${p === 1 ? "" : "s"} · ${m} model${m === 1 ? "" : "s"}`,
  };
}
