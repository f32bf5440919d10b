// The enforcement hint the Limits view and the Control Center share: shown
// the first time enforcement is switched on, until the user dismisses it.
import { useState } from "preact/hooks";
import { readStored, STORAGE_KEYS, writeStored } from "../core/nav";
import type { ViewSettingsWriter } from "../core/view-inputs";

export function useLimitEnforcementHint(): ViewSettingsWriter["limitEnforcementHint"] {
  const [show, setShow] = useState(false);
  return {
    show,
    maybeExplain: (enabled) => {
      if (enabled && readStored(STORAGE_KEYS.limitEnforcementHintSeen) !== "true") setShow(true);
    },
    dismiss: () => {
      writeStored(STORAGE_KEYS.limitEnforcementHintSeen, "true");
      setShow(false);
    },
  };
}
