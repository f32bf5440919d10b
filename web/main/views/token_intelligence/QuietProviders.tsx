// The providers with neither telemetry in scope nor a plan, as a row of
// buttons that each open an empty plan (read-only in showcase).
import { display } from "./provider-display";
import type { ProviderRow } from "./runway-texts";

export function QuietProviders({ quiet, mode, onConfigure }: { quiet: readonly ProviderRow[]; mode: string; onConfigure(id: string): void }) {
  return (
    <div class="ti-quiet">
      <span>QUIET PROVIDERS · NO TELEMETRY IN SCOPE · NO CONFIGURED PLAN</span>
      {quiet.map((r) => {
        const d = display(r.id);
        return (
          <button
            key={r.id}
            type="button"
            class="ti-btn"
            data-quiet={r.id}
            disabled={mode === "showcase"}
            title={mode === "showcase" ? "Showcase plans are read-only." : `Configure a plan for ${d.name} to enable runway forecasting.`}
            onClick={() => onConfigure(r.id)}
          >
            <span style={{ color: d.color }}>● </span>
            {d.name}
            {mode === "showcase" ? "" : " CONFIGURE"}
          </button>
        );
      })}
    </div>
  );
}
