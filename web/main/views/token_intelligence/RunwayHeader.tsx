// The view's header: its title, the mode's subtitle and description, the
// mode chip, when the record was last refreshed, and the refresh button.
import { DESCRIPTION, MODE_CHIP, SUBTITLE } from "./view-texts";

const pad2 = (n: number) => String(n).padStart(2, "0");

export function RunwayHeader({ mode, refreshed, onRefresh }: { mode: string; refreshed: Date | null; onRefresh(): void }) {
  const [chip, chipColor] = MODE_CHIP[mode] ?? MODE_CHIP.live;
  return (
    <div class="ti-head">
      <div>
        <h2 class="ti-title">🧠 TOKEN INTELLIGENCE ENGINE</h2>
        <div class="ti-sub">{SUBTITLE[mode]}</div>
        <div class="ti-desc">{DESCRIPTION[mode]}</div>
      </div>
      <div class="ti-right">
        <span class="ti-chip" style={{ color: chipColor }}>
          {chip}
        </span>
        <span class="ti-hint">{refreshed ? `REFRESHED ${pad2(refreshed.getHours())}:${pad2(refreshed.getMinutes())}` : "AWAITING REFRESH"}</span>
        <button type="button" class="ti-btn" onClick={onRefresh}>
          ↻ REFRESH
        </button>
      </div>
    </div>
  );
}
