// The unit and window the Limits view edits in: budget, TPM or RPM, and for
// budgets the hourly, daily or monthly window. The choice is the provider
// state store's, so every limit surface shows the same one.
import type { LimitUnit, ProviderStateStore } from "../../shared";

export function UnitScaleBar({ unit, window, store }: { unit: LimitUnit; window: string; store: ProviderStateStore }) {
  return (
    <>
      <div class="ld-units">
        <span>UNIT:</span>
        {(
          [
            ["dollars", "💲 BUDGET"],
            ["tpm", "⚡ TOKENS PER MINUTE (TPM)"],
            ["rpm", "🔄 REQUESTS PER MINUTE (RPM)"],
          ] as const
        ).map(([id, label]) => (
          <button key={id} type="button" aria-pressed={unit === id} onClick={() => store.setLimitDisplayMode(id)}>
            {label}
          </button>
        ))}
      </div>
      {unit === "dollars" ? (
        <div class="ld-scales">
          <span>SCALE:</span>
          {["hourly", "daily", "monthly"].map((s) => (
            <button key={s} type="button" aria-pressed={window === s} onClick={() => store.setLimitTimeScale(s)}>
              {s.toUpperCase()}
            </button>
          ))}
          <small>Daily and hourly budget suggestions can derive from broader windows, but they stay OFF until you explicitly enable them.</small>
        </div>
      ) : (
        <div class="ld-scales">⚡ Rates are always per-minute</div>
      )}
    </>
  );
}
