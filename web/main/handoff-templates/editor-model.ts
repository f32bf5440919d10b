// The template editor's texts and decisions, as pure functions: the storage
// chip, the message for a change that was not stored, the identity line of
// the assembled request and the insert button's state.
import type { HandoffRequest } from "../../modules/vexa-doctor-snapshot/index";

export const EDITOR_TONES = { ok: "#6EE7B7", accent: "#BFDBFE", warn: "#FCD34D", crit: "#FCA5A5" } as const;
export type EditorTone = keyof typeof EDITOR_TONES;

export type StorageStatus = "saved" | "unavailable" | "unsupported_version" | "write_failed";

// What the editor keeps of a load or update status.
export function keptStorageStatus(status: string): StorageStatus {
  return status === "unavailable" || status === "unsupported_version" || status === "write_failed" ? status : "saved";
}

const PROBLEMS: Record<Exclude<StorageStatus, "saved">, { chip: string; title: string; detail: string }> = {
  unavailable: {
    chip: "NOT SAVING",
    title: "Device storage is unavailable in this window. Changes cannot be saved; unsaved edits stay in the editor until you leave.",
    detail: "Device storage unavailable",
  },
  write_failed: {
    chip: "NOT SAVING",
    title: "The last change could not be written to device storage (for example, storage is full). Unsaved edits stay in the editor.",
    detail: "Could not write to device storage",
  },
  unsupported_version: {
    chip: "NEWER VERSION",
    title: "These templates were saved by a newer version of Vexa. This version shows the shipped defaults and will not overwrite them.",
    detail: "Templates were saved by a newer Vexa",
  },
};

export function storageChip(status: StorageStatus): { chip: string; title: string; problem: boolean } {
  if (status === "saved")
    return {
      chip: "ON THIS DEVICE",
      title: "Templates are stored on this device and shared by the Control Center and Ghost. They are not sent anywhere.",
      problem: false,
    };
  return { chip: PROBLEMS[status].chip, title: PROBLEMS[status].title, problem: true };
}

export interface EditorMessage {
  message: string;
  detail: string;
  tone: EditorTone;
  durationMs: number;
}

// A change the store did not take: the title, why, and what happened.
export function notStoredMessage(title: string, status: string, save: boolean): EditorMessage {
  const known = PROBLEMS[status as Exclude<StorageStatus, "saved">] ?? PROBLEMS.write_failed;
  return { message: title, detail: `${known.detail} · ${save ? "your edits are still in the editor" : "nothing changed"}`, tone: "warn", durationMs: 6000 };
}

const hashOf = (r: HandoffRequest) => r.digest.split(":")[1] ?? "";

export function identityLine(draft: HandoffRequest | null, saved: HandoffRequest | null): string {
  if (draft)
    return `DRAFT · ${draft.text.length} chars · #${hashOf(draft)} — NOT what is sent until you save. Sent now: ${saved ? `${saved.text.length} chars · #${hashOf(saved)}` : "unavailable"}`;
  return saved ? `EXACT PAYLOAD · ${saved.text.length} chars · #${hashOf(saved)} — COPY ONLY and INSERT send exactly this` : "";
}

export function neutralizedNote(count: number): string {
  if (count <= 0) return "";
  return `${count} ${count === 1 ? "line" : "lines"} imitating system, developer or protected markers ${count === 1 ? "is" : "are"} quoted as your text and carry no authority.`;
}

export function insertState(appMode: string, activePageId: string | null): { enabled: boolean; title: string } {
  if (appMode !== "live") return { enabled: false, title: "Insertion runs on the Live page only. Use COPY ONLY in this mode." };
  if (!activePageId) return { enabled: false, title: "Unavailable: no active Live browser chat is reported. Use COPY ONLY and paste it yourself." };
  return {
    enabled: true,
    title: "Copy, then insert into the active Live browser chat's empty composer via the Vexa extension. An existing draft is never replaced. Nothing is sent.",
  };
}

// The next slot of a radio group for an arrow key, wrapping round.
export function arrowStep(key: string): number {
  return key === "ArrowRight" || key === "ArrowDown" ? 1 : key === "ArrowLeft" || key === "ArrowUp" ? -1 : 0;
}
