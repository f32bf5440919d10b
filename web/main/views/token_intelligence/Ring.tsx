// A provider's used share of its balance as a ring, amber past 72% and red
// past 92%.
export function Ring({ percent, color }: { percent: number; color: string }) {
  const c = 2 * Math.PI * 22;
  const ring = percent > 92 ? "#EF4444" : percent > 72 ? "#F59E0B" : color;
  return (
    <svg width="54" height="54" viewBox="0 0 54 54" role="img" aria-label={`${Math.round(percent)}% used`}>
      <circle cx="27" cy="27" r="22" stroke="#1E293B" stroke-width="6" fill="none" />
      <circle
        cx="27"
        cy="27"
        r="22"
        stroke={ring}
        stroke-width="6"
        fill="none"
        stroke-dasharray={`${(percent / 100) * c} ${c}`}
        transform="rotate(-90 27 27)"
      />
      <text x="27" y="31" text-anchor="middle" font-size="11" fill="#E2E8F0">{`${Math.round(percent)}%`}</text>
    </svg>
  );
}
