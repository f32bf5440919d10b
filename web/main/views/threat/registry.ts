// The provider catalogue as the Signal Intelligence figures read it: each
// provider's name, colour and model names, keyed by provider id. The model
// names are read from the catalogue when first asked for, as the catalogue's
// own ordered lists are (runtime/catalog/presentation.ts).
import { PROVIDER_REGISTRY } from "../../../runtime/catalog/index";
import { madeOnFirstUse } from "../../../runtime/made-on-first-use";
import type { Registry } from "./signal-model";

export const REGISTRY: Registry = Object.fromEntries(
  Object.entries(PROVIDER_REGISTRY).map(([k, p]) => {
    const models = madeOnFirstUse(() => p.models.map((m) => ({ id: m.id, name: m.name })));
    return [
      k,
      {
        name: p.name,
        color: p.color,
        get models() {
          return models();
        },
      },
    ];
  }),
);
