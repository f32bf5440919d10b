// Keeps a page's copy of one shell-stored record in step with the shell's
// file: loads at start, on a poll while visible, on focus, on becoming
// visible and on the record's change event. The event's own record is only a
// fallback, used when the load answers nothing or fails.
import { isObject, type JsonObject as Json } from "../../../runtime/json";
import { releaseListener, type Remover } from "../../../runtime/index";
import { startReloadTriggers } from "./reload-triggers";

export interface RecordSyncOptions {
  load: () => Promise<unknown>;
  listen: (callback: (record: Json) => void) => Promise<Remover>;
  // An answered (or fallback) record to normalise and adopt.
  adopt: (record: Json) => void;
  // When the shell has no file: cockpit-family windows adopt the event's
  // record; the main window seeds the file with its own record instead.
  cockpitWindow: boolean;
  seed: () => void;
  intervalMs: number;
  win?: Pick<Window, "addEventListener" | "removeEventListener">;
  doc?: Pick<Document, "addEventListener" | "removeEventListener" | "visibilityState">;
}

export function startRecordSync(options: RecordSyncOptions): () => void {
  let alive = true;
  const loadOnce = (eventRecord: Json | null) => {
    options.load().then(
      (reply) => {
        if (!alive) return;
        if (isObject(reply)) options.adopt(reply);
        else if (options.cockpitWindow) {
          if (eventRecord) options.adopt(eventRecord);
        } else options.seed();
      },
      () => {
        if (alive && eventRecord) options.adopt(eventRecord);
      },
    );
  };
  const stopTriggers = startReloadTriggers({
    reload: () => loadOnce(null),
    intervalMs: options.intervalMs,
    win: options.win,
    doc: options.doc,
  });
  const registration = options.listen((record) => {
    if (alive) loadOnce(record);
  });
  return () => {
    alive = false;
    stopTriggers();
    void releaseListener(registration);
  };
}
