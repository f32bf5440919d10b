// The "Limits review" panel: turns a draft into a reviewed, revision-checked
// save (raising the parents it needs), or offers to resolve the saved
// policy's own conflicts, and reports its case to the host as a status key.
import { useEffect, useMemo, useState } from "preact/hooks";
import { declaredChanges, diffPolicies, validatePolicy, type LimitBucket, type LimitPolicy, type LimitViolation, type PolicyChange } from "../policy/index";
import { rebaseDraft, resolveConflicts, resolveRequiredIncreases, type ConflictStrategy } from "../changes/index";
import { useLimitSaver, type LimitApplyResult, type SaveSettings } from "../save/index";
import type { ProviderStateStore } from "../store/index";
import {
  advancedText,
  bucketName,
  ceilingText,
  changeText,
  enforcedChangeText,
  footerText,
  headroomText,
  issueText,
  issuesTitle,
  manualText,
  reviewAmount,
  reviewCase,
  reviewStatusKey,
  STRATEGY_DESCRIPTIONS,
  STRATEGY_LABELS,
} from "./review-texts";
import { bucketBreadth } from "../policy/index";

export interface LimitsReviewPanelProps {
  limits: LimitPolicy;
  baseline: LimitPolicy;
  appMode: string;
  expectedRevision: string | null;
  store: ProviderStateStore | null;
  onSaveLimitSettings: SaveSettings | null;
  onEdit?(bucket: LimitBucket): void;
  onApplied?(result: LimitApplyResult, policy: LimitPolicy): void;
  onStatus?(key: string): void;
}

interface Recalculation {
  baseline: LimitPolicy;
  draft: LimitPolicy;
  revision: string | null;
}

interface PanelResult extends Partial<Omit<LimitApplyResult, "status">> {
  status: string;
  message: string;
}

function Refusals({ refusals, onEdit }: { refusals: LimitViolation[]; onEdit?(bucket: LimitBucket): void }) {
  if (refusals.length === 0) return null;
  return (
    <div class="lim-review-refusals">
      <h4>Can’t apply automatically</h4>
      {refusals.map((r, i) => {
        const target = (r.code === "ancestor_unknown" ? r.blockers[0] : r) as LimitBucket | undefined;
        return (
          <div key={i} class="lim-review-line">
            {r.label ? `${bucketName(r as LimitBucket)}: ` : ""}
            {r.message}
            {r.maximum !== undefined ? ` Enforced ceiling: ${reviewAmount(r.maximum, r.unit ?? "dollars")}.` : ""}
            {target?.path && target.path.length > 0 && onEdit && (
              <button type="button" onClick={() => onEdit(target)}>
                Go to setting
              </button>
            )}
          </div>
        );
      })}
    </div>
  );
}

const ChangeList = ({ changes }: { changes: PolicyChange[] }) => (
  <ul class="lim-review-changes">
    {changes.map((c) => (
      <li key={c.id}>{`${bucketName(c)}: ${changeText(c)}`}</li>
    ))}
  </ul>
);

export function LimitsReviewPanel({
  limits,
  baseline,
  appMode,
  expectedRevision,
  store,
  onSaveLimitSettings,
  onEdit,
  onApplied,
  onStatus,
}: LimitsReviewPanelProps) {
  const saver = useLimitSaver(appMode, store, onSaveLimitSettings);
  const [recalc, setRecalc] = useState<Recalculation | null>(null);
  const [strategy, setStrategy] = useState<ConflictStrategy | null>(null);
  const [busy, setBusy] = useState(false);
  const [result, setResult] = useState<PanelResult | null>(null);
  useEffect(() => setRecalc(null), [limits]);
  const base = recalc?.baseline ?? baseline;
  const draft = recalc?.draft ?? limits;
  const revision = recalc ? recalc.revision : expectedRevision;
  const changed = useMemo(() => diffPolicies(base, draft).length > 0, [base, draft]);
  const resolution = useMemo(() => (changed ? resolveRequiredIncreases(draft, base) : null), [changed, draft, base]);
  const issues = useMemo(() => (changed ? [] : validatePolicy(base)), [changed, base]);
  const conflicts = useMemo(() => (!changed && strategy && issues.length > 0 ? resolveConflicts(base, strategy) : null), [changed, strategy, issues, base]);
  const key = reviewStatusKey(resolution, issues);
  useEffect(() => onStatus?.(key), [key]);
  const showcase = appMode === "showcase";

  const apply = async (proposed: LimitPolicy) => {
    setBusy(true);
    try {
      const outcome = await saver.apply({ baseline: base, proposed, declared: declaredChanges(diffPolicies(base, proposed)), expectedRevision: revision });
      setResult(outcome);
      if (outcome.status === "saved" || outcome.status === "saved_degraded") {
        setRecalc(null);
        setStrategy(null);
        const settings = outcome.settings as { enforced_limits_v1?: LimitPolicy } | undefined;
        onApplied?.(outcome, settings?.enforced_limits_v1 ?? proposed);
      }
    } finally {
      setBusy(false);
    }
  };

  const recalculate = async () => {
    setBusy(true);
    try {
      const current = await saver.reload(result);
      if (!current?.enforced_limits_v1) {
        setResult({ status: "failed", message: "Current limits could not be loaded. Nothing saved. Reopen the editor to review them." });
        return;
      }
      setRecalc({ baseline: current.enforced_limits_v1, draft: rebaseDraft(base, draft, current.enforced_limits_v1), revision: current.limits_revision });
      setResult({ status: "recalculated", message: "Recalculated against the current limits. Review the changes before applying." });
    } catch (error) {
      setResult({ status: "failed", message: `${(error instanceof Error && error.message) || "Current limits could not be loaded."} Nothing saved.` });
    } finally {
      setBusy(false);
    }
  };

  const retry = async () => {
    setBusy(true);
    try {
      const outcome = await saver.retryMirror();
      if (outcome.status === "saved") setResult({ ...outcome, persisted: ["Live enforcement settings (earlier save)", ...outcome.persisted] });
      else setResult((prev) => ({ ...(prev ?? outcome), message: outcome.message, retryable: true }));
    } finally {
      setBusy(false);
    }
  };

  const which = reviewCase({ resolution, recalculated: recalc !== null, issues, hasResult: result !== null });
  if (which === "none") return null;
  const applyButton = (label: string, proposed: LimitPolicy | null) => (
    <button type="button" class="lim-review-apply" disabled={showcase || busy || !proposed} onClick={() => proposed && apply(proposed)}>
      {busy ? "Saving…" : label}
    </button>
  );
  let title = "Limits review";
  let body: preact.ComponentChildren = null;
  if (which === "increases" && resolution) {
    title = "Review required increases";
    const shared = resolution.changes.some((c) => c.path[0] !== "projects");
    body = (
      <>
        {resolution.targets.map((t) => (
          <div key={t.target.id} class="lim-review-target">
            <div>
              {`Requested · ${bucketName(t.target)}`} <b>{reviewAmount(t.requested, t.target.unit)}</b>
            </div>
            <div>
              Effective now (saved) {ceilingText(t.before, t.target.unit)}
              {t.before.limitedBy ? ` — limited by ${bucketName(t.before.limitedBy)}` : ""}
            </div>
            <div class="lim-review-hl">
              Allowed without increases {ceilingText(t.now, t.target.unit)}
              {t.now.limitedBy ? ` — limited by ${bucketName(t.now.limitedBy)}` : ""}
            </div>
            <div>After apply {resolution.status === "ready" ? ceilingText(t.after, t.target.unit) : "Not available"}</div>
          </div>
        ))}
        <h4>{`Required increases (${resolution.changes.length})`}</h4>
        {resolution.changes.map((c) => (
          <div key={c.id} class="lim-review-line">
            {bucketName(c)} <span class="lim-dim">{bucketBreadth(c)}</span> {`${reviewAmount(c.current, c.unit)} → ${reviewAmount(c.proposed, c.unit)}`}
            {onEdit && (
              <button type="button" aria-label={`Edit ${bucketName(c)}`} onClick={() => onEdit(c)}>
                Edit
              </button>
            )}
          </div>
        ))}
        {shared && <div class="lim-review-warn">Shared ceilings rise: other projects, providers or models under them can spend more.</div>}
        {resolution.otherEdits.length > 0 && (
          <>
            <h4>{`Also saved with this change (${resolution.otherEdits.length})`}</h4>
            <ChangeList changes={resolution.otherEdits} />
          </>
        )}
        {resolution.affected.length > 0 && (
          <details>
            <summary>{headroomText(resolution.affected.length)}</summary>
            {resolution.affected.map((a) => (
              <div key={a.id}>{`${bucketName(a)} ${reviewAmount(a.current, a.unit)} → ${reviewAmount(a.proposed, a.unit)}`}</div>
            ))}
          </details>
        )}
        <details>
          <summary>Advanced details</summary>
          {resolution.changes.map((c) => (
            <div key={c.id}>{`${bucketName(c)} — ${c.reason ?? ""}`}</div>
          ))}
          <div>{advancedText(resolution.diff.length)}</div>
        </details>
        <Refusals refusals={resolution.refusals} onEdit={onEdit} />
        {applyButton("Apply necessary increases and save", resolution.proposed)}
      </>
    );
  } else if (which === "recalculated") {
    title = "Review changes to save";
    const diff = diffPolicies(base, draft);
    body = (
      <>
        <p>No parent increases are needed against the current limits.</p>
        {diff.length > 0 ? (
          <>
            <h4>{`Changes to save (${diff.length})`}</h4>
            <ChangeList changes={diff} />
            {applyButton("Save these changes", draft)}
          </>
        ) : (
          <p>Nothing left to save: the current limits already include this request.</p>
        )}
      </>
    );
  } else if (which === "refused" && resolution) {
    title = "This proposal can’t be saved yet";
    body = <Refusals refusals={resolution.refusals} onEdit={onEdit} />;
  } else if (which === "issues") {
    title = issuesTitle(issues.length);
    body = (
      <>
        {issues.map((issue, i) => (
          <div key={i} class="lim-review-line">
            {issue.label ? `${bucketName(issue as LimitBucket)}: ` : ""}
            {issueText(issue)}
            {issue.path.length > 0 && onEdit && (
              <button type="button" onClick={() => onEdit(issue as LimitBucket)}>
                Edit
              </button>
            )}
          </div>
        ))}
        <div role="group" aria-label="Resolve existing conflicts:">
          <span>Resolve existing conflicts:</span>
          {(["match_effective", "raise_parents"] as const).map((s) => (
            <button
              key={s}
              type="button"
              aria-pressed={strategy === s}
              onClick={() => setStrategy(strategy === s ? null : s)}
            >{`Preview: ${STRATEGY_LABELS[s]}`}</button>
          ))}
        </div>
        {conflicts && (
          <div class="lim-review-preview">
            <p>{STRATEGY_DESCRIPTIONS[conflicts.strategy]}</p>
            <ChangeList changes={conflicts.diff} />
            <p>{enforcedChangeText(conflicts)}</p>
            {conflicts.manual.length > 0 && <p>{manualText(conflicts.manual.length)}</p>}
            <Refusals refusals={conflicts.refusals} onEdit={onEdit} />
            {conflicts.status === "noop" ? (
              <p>Nothing this option can change automatically.</p>
            ) : (
              applyButton("Apply these changes and save", conflicts.proposed)
            )}
          </div>
        )}
      </>
    );
  }
  const good = result?.status === "saved";
  return (
    <section class="lim-review glass-panel" aria-label="Limits review">
      <header>
        <h3>{title}</h3>
        <span class="lim-dim">{`Mode ${appMode.toUpperCase()}`}</span>
      </header>
      {showcase && <p class="lim-review-warn">Showcase is read-only.</p>}
      {body}
      {result && (
        <div
          role={good || result.status === "recalculated" ? "status" : "alert"}
          class={`lim-review-result ${good ? "good" : result.status === "recalculated" ? "dim" : "warn"}`}
        >
          <span>{result.message}</span>
          {result.persisted && result.persisted.length > 0 && <span>{`Written: ${result.persisted.join(", ")}`}</span>}
          {result.notPersisted && result.notPersisted.length > 0 && <span>{` · Not written: ${result.notPersisted.join(", ")}`}</span>}
          {result.status === "conflict" && (
            <button type="button" disabled={busy} onClick={recalculate}>
              Recalculate
            </button>
          )}
          {result.status === "saved_degraded" && result.retryable && appMode === "live" && (
            <button type="button" disabled={busy} onClick={retry}>
              Retry mirror sync
            </button>
          )}
        </div>
      )}
      <footer class="lim-dim">{footerText(appMode)}</footer>
    </section>
  );
}
