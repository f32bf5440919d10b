// The Ghost's diagnostics actions: historical export evidence attached to
// the monitored thread (read and stored through the shell) and the context
// proof snapshot copied to the clipboard.
import { useCallback, useEffect, useRef, useState } from "preact/hooks";
import {
  copyText,
  loadGhostSourceEvidence,
  readClipboardText,
  readGhostSourceEvidenceFile,
  readSystemClipboardText,
  saveGhostSourceEvidence,
} from "../../runtime/index";
import {
  DEFAULT_EVIDENCE_PATH,
  attachSourceEvidence,
  contextProofCompactLine,
  contextProofText,
  findAttachedEvidence,
  normalizeEvidenceStore,
  pageDiagnostics,
  removeSourceEvidence,
  sanitizeEvidencePath,
  sourceEvidenceDiagnostics,
  type CheckedEvidence,
  type ContextProofSnapshot,
  type GhostSourceEvidenceStore,
  type SourceEvidenceDiagnostics,
} from "../../modules/ghost-surface-state/index";
import type { FeedbackHook } from "./useFeedback";
import { isObject } from "../../runtime/json";

export interface ProofCopyStatus {
  ok: boolean;
  line: string;
}

export interface SourceEvidenceHook {
  attached: CheckedEvidence | null;
  diagnostics: SourceEvidenceDiagnostics;
  proofStatus: ProofCopyStatus | null;
  attach: () => Promise<void>;
  clear: () => Promise<void>;
  copyProof: (snapshot: ContextProofSnapshot) => Promise<void>;
}

async function clipboardPath(): Promise<string> {
  const fromPage = sanitizeEvidencePath(await readClipboardText());
  if (fromPage) return fromPage;
  // The shell's clipboard read is not available on every platform.
  const fromShell = await readSystemClipboardText().catch(() => null);
  return sanitizeEvidencePath(fromShell ?? "");
}

function promptPath(): string | null {
  try {
    return typeof window.prompt === "function" ? window.prompt("Source evidence JSON path", DEFAULT_EVIDENCE_PATH) : null;
  } catch {
    return null;
  }
}

export function useSourceEvidence(currentPage: unknown, showFeedback: FeedbackHook["showFeedback"]): SourceEvidenceHook {
  const [store, setStore] = useState<GhostSourceEvidenceStore>(() => normalizeEvidenceStore(null));
  const [lastDiagnostics, setLastDiagnostics] = useState<SourceEvidenceDiagnostics | null>(null);
  const [proofStatus, setProofStatus] = useState<ProofCopyStatus | null>(null);
  const proofTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const page = useRef(currentPage);
  page.current = currentPage;
  const storeRef = useRef(store);
  storeRef.current = store;

  useEffect(() => {
    let alive = true;
    loadGhostSourceEvidence()
      .then((answer) => {
        if (alive && isObject(answer)) setStore(normalizeEvidenceStore(answer));
      })
      .catch(() => {});
    return () => {
      alive = false;
      if (proofTimer.current !== null) clearTimeout(proofTimer.current);
    };
  }, []);

  const attached = findAttachedEvidence(store, currentPage);
  const diagnostics = attached
    ? sourceEvidenceDiagnostics({ status: "attached", evidence: attached }, currentPage)
    : (lastDiagnostics ?? sourceEvidenceDiagnostics(null, currentPage));

  const attach = useCallback(async () => {
    let path = await clipboardPath();
    if (!path) {
      const entered = promptPath();
      if (entered === null || entered.trim() === "") {
        setLastDiagnostics(pageDiagnostics("path_missing", page.current));
        showFeedback("COPY PATH THEN ATTACH", "warning", 1800);
        return;
      }
      path = sanitizeEvidencePath(entered);
      if (!path) {
        setLastDiagnostics(pageDiagnostics("missing", page.current));
        showFeedback("INVALID SOURCE EVIDENCE", "warning", 1800);
        return;
      }
    }
    try {
      const match = await readGhostSourceEvidenceFile(path);
      setLastDiagnostics(pageDiagnostics("path_read_ok", page.current));
      const now = new Date().toISOString();
      const result = attachSourceEvidence(match, page.current, { store: storeRef.current, importedAt: now, storedAt: now });
      if (result.status !== "attached") {
        setLastDiagnostics(result.diagnostics);
        showFeedback(result.diagnostics.compact, result.status === "invalid" ? "critical" : "warning", 2400);
        return;
      }
      await saveGhostSourceEvidence(result.store);
      setStore(result.store);
      setLastDiagnostics(result.diagnostics);
      showFeedback("SOURCE EVIDENCE ATTACHED", "ok", 1600);
    } catch {
      setLastDiagnostics(pageDiagnostics("invalid", page.current));
      showFeedback("INVALID SOURCE EVIDENCE", "critical", 1800);
    }
  }, [showFeedback]);

  const clear = useCallback(async () => {
    const removed = removeSourceEvidence(storeRef.current, page.current);
    if (!removed.removed) {
      showFeedback("SOURCE EVIDENCE MISMATCH", "warning", 1600);
      return;
    }
    try {
      await saveGhostSourceEvidence(removed.store);
      setStore(removed.store);
      setLastDiagnostics(pageDiagnostics("cleared", page.current));
      showFeedback("SOURCE EVIDENCE CLEARED", "dim", 1400);
    } catch {
      showFeedback("SOURCE EVIDENCE CLEAR FAILED", "critical", 1800);
    }
  }, [showFeedback]);

  const copyProof = useCallback(async (snapshot: ContextProofSnapshot) => {
    const ok = await copyText(contextProofText(snapshot));
    if (proofTimer.current !== null) clearTimeout(proofTimer.current);
    setProofStatus({ ok, line: contextProofCompactLine(snapshot) });
    proofTimer.current = setTimeout(
      () => {
        proofTimer.current = null;
        setProofStatus(null);
      },
      ok ? 1400 : 1800,
    );
  }, []);

  return { attached, diagnostics, proofStatus, attach, clear, copyProof };
}
