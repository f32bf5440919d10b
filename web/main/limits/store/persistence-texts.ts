// The texts the provider state's persistence shows. A limit message says
// " Nothing saved." whenever nothing was written.
const MODE_LABELS: Record<string, string> = { live: "Live", sandbox: "Sandbox", showcase: "Showcase" };

export const modeLabel = (mode: string): string => MODE_LABELS[mode] ?? mode;

export const LIMITS_SAVE_ERROR_EVENT = "vexa:limits-save-error";
export const MSG_NATIVE_UNREADABLE = "Native settings could not be read. Nothing was saved natively, and changes made now may be lost. Retrying.";
export const MSG_LOCAL_SAVE_FAILED = "Local limit settings could not be saved. Storage is full or unavailable.";
export const MSG_MIRROR_CONFLICT =
  "Limits changed in another Vexa window. This change was not saved natively; reopen this window to review the current limits.";
export const MSG_MIRROR_FAILED = "Native settings mirror failed. Local browser storage saved; native restart persistence is unverified.";
export const MSG_NATIVE_PERSIST_FAILED = "Native persistence failed. Browser storage saved; these edits may not survive a native restart.";
export const MSG_LIMITS_NOT_SAVED = "Limit settings could not be saved.";

export const cacheFailingMessage = (mode: string) =>
  `Browser cache for ${mode} is not updating. The native store stays authoritative; the cache refreshes on a later save or restart.`;
export const nativeStoreName = (mode: string) => `${modeLabel(mode)} native limits store`;
export const browserStorageName = (mode: string) => `${modeLabel(mode)} browser storage`;
export const browserCacheName = (mode: string) =>
  `${modeLabel(mode)} browser cache (native store stays authoritative; it refreshes on a later save or restart)`;

export const isOtherWindowConflict = (text: string) => /another vexa window/i.test(text);
