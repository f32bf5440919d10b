// A provider's name, colour and icon letter as the view shows them; an id
// the catalogue does not know shows as itself.
import { PROVIDER_REGISTRY } from "../../shared";

export function display(id: string) {
  const row = PROVIDER_REGISTRY[id];
  return row ? { name: row.name, color: row.color, icon: row.icon || id[0]?.toUpperCase() } : { name: id, color: "#818CF8", icon: id.charAt(0).toUpperCase() };
}
