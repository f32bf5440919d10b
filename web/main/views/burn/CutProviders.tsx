// The providers whose traffic a cutoff blocks, named in the burn view itself
// (their comets keep the last measured rate), each with the switch Traffic
// Control offers to let its traffic through again.
import { PROVIDER_META } from "../../../runtime/index";

export function cutProviders(killswitches: Record<string, boolean> | undefined): string[] {
  return Object.entries(killswitches ?? {})
    .filter(([, blocked]) => blocked === true)
    .map(([provider]) => provider)
    .sort();
}

export function CutProviders({ cut, onRestore }: { cut: readonly string[]; onRestore(provider: string): void }) {
  if (cut.length === 0) return null;
  return (
    <div class="burn-cut-providers" data-testid="cut-providers">
      {cut.map((provider) => (
        <div key={provider} class="burn-cut-provider" data-cut-provider={provider}>
          <span>⛔ {(PROVIDER_META[provider]?.name ?? provider).toUpperCase()} CUT OFF — TRAFFIC BLOCKED</span>
          <button type="button" onClick={() => onRestore(provider)}>
            RESTORE
          </button>
        </div>
      ))}
    </div>
  );
}
