// The provider catalogue as the Signal Intelligence figures read it: each
// provider's name, colour and model names, keyed by provider id.
import { PROVIDER_REGISTRY } from "../../../runtime/catalog/index";
import type { Registry } from "./signal-model";

export const REGISTRY: Registry = Object.fromEntries(
  Object.entries(PROVIDER_REGISTRY).map(([k, p]) => [k, { name: p.name, color: p.color, models: p.models.map((m) => ({ id: m.id, name: m.name })) }]),
);
