// The runtime's JSON readers, bound to names of this module rather than
// re-exported. The doctor snapshot module may import this module and no
// other; the bundler turns a re-export into an import of the defining
// (runtime) module, a new edge in the bundle's module graph, while a binding
// stays this module's export. The functions are still the runtime's own.
import { asObject as recordOrEmpty, finiteOrNull as finiteFigure, objectOrNull as recordOrNull } from "../../../runtime/json";

export const asObject = recordOrEmpty;
export const finiteOrNull = finiteFigure;
export const objectOrNull = recordOrNull;
