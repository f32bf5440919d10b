// A load bar of the detail panel: how much of a cap a figure uses.
export const pct = (value: number | null, cap: number | null) => (value !== null && cap !== null && cap > 0 ? Math.min(100, (value / cap) * 100) : 0);

export function Bar({ percent, hot }: { percent: number; hot?: boolean }) {
  return (
    <div class="nexus-bar">
      <i class={hot ? "hot" : ""} style={{ width: `${percent}%` }} />
    </div>
  );
}
