// A page holds several hooks that keep the same shell record in step (the
// main window's project scope has one in the frame and one in each shared
// module that reads it), and they poll on the same period from the same
// mount, so their loads come in the same moment. A load asked for while an
// identical one is still on its way takes that one's answer instead of a
// bridge round trip of its own. A save ends the sharing: a load asked for
// after it goes to the shell after the save, and so reads what was saved.
export interface SharedLoad<T> {
  load: () => Promise<T>;
  // Called before a write of the record.
  forget: () => void;
}

export function sharedLoad<T>(load: () => Promise<T>): SharedLoad<T> {
  let pending: Promise<T> | null = null;
  return {
    load: () => {
      if (pending) return pending;
      const started = load();
      pending = started;
      const done = () => {
        if (pending === started) pending = null;
      };
      started.then(done, done);
      return started;
    },
    forget: () => {
      pending = null;
    },
  };
}
