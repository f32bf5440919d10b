// The custom range picker: a month calendar and an hour dial for each end.
import { useState } from "preact/hooks";
import { clampHour, dialPosition, hourFromDial, monthWeeks, toggleHalf, type RangeDraft } from "./custom-range";

const pad2 = (n: number) => String(n).padStart(2, "0");
const iso = (y: number, m: number, d: number) => `${y}-${pad2(m + 1)}-${pad2(d)}`;

function Calendar({ label, value, onPick }: { label: string; value: string; onPick(date: string): void }) {
  const [y0, m0] = value.split("-").map(Number);
  const [view, setView] = useState({ y: y0, m: m0 - 1 });
  const today = new Date();
  const todayIso = iso(today.getFullYear(), today.getMonth(), today.getDate());
  const move = (k: number) => {
    const d = new Date(view.y, view.m + k, 1);
    setView({ y: d.getFullYear(), m: d.getMonth() });
  };
  return (
    <div class="ev-cal">
      <div class="ev-label">{label}</div>
      <div class="ev-row">
        <button type="button" class="ev-btn" onClick={() => move(-1)} aria-label="Previous month">
          ‹
        </button>
        <span>{new Date(view.y, view.m, 1).toLocaleDateString("en-US", { month: "long", year: "numeric" })}</span>
        <button type="button" class="ev-btn" onClick={() => move(1)} aria-label="Next month">
          ›
        </button>
      </div>
      <table>
        <thead>
          <tr>
            {["S", "M", "T", "W", "T", "F", "S"].map((d, i) => (
              <th key={i}>{d}</th>
            ))}
          </tr>
        </thead>
        <tbody>
          {monthWeeks(view.y, view.m).map((week, w) => (
            <tr key={w}>
              {week.map((day, i) => {
                if (day === null) return <td key={i} />;
                const date = iso(view.y, view.m, day);
                return (
                  <td key={i}>
                    <button
                      type="button"
                      class={`ev-day${date === value ? " on" : ""}${date === todayIso ? " today" : ""}`}
                      disabled={date > todayIso}
                      data-date={date}
                      onClick={() => onPick(date)}
                    >
                      {day}
                    </button>
                  </td>
                );
              })}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

function Dial({ label, hour, onHour }: { label: string; hour: number; onHour(h: number): void }) {
  const pm = hour >= 12;
  const hand = (dialPosition(hour) / 12) * 2 * Math.PI - Math.PI / 2;
  return (
    <div class="ev-dial">
      <div class="ev-label">{label}</div>
      <svg width="120" height="120" viewBox="-60 -60 120 120" role="group" aria-label={label}>
        <circle r="56" fill="rgba(30,41,59,.6)" stroke="#334155" />
        <line x1="0" y1="0" x2={Math.cos(hand) * 34} y2={Math.sin(hand) * 34} stroke="#818CF8" stroke-width="2" />
        {Array.from({ length: 12 }, (_, i) => i + 1).map((p) => {
          const a = (p / 12) * 2 * Math.PI - Math.PI / 2;
          return (
            <text
              key={p}
              x={Math.cos(a) * 44}
              y={Math.sin(a) * 44 + 4}
              text-anchor="middle"
              font-size="11"
              fill={p === dialPosition(hour) ? "#C7D2FE" : "#94A3B8"}
              style={{ cursor: "pointer" }}
              onClick={() => onHour(hourFromDial(p, pm))}
            >
              {p}
            </text>
          );
        })}
      </svg>
      <div class="ev-row">
        <input
          type="number"
          min="0"
          max="23"
          value={hour}
          aria-label={`${label} (0-23)`}
          onInput={(e) => onHour(clampHour(Number((e.target as HTMLInputElement).value)))}
        />
        <button type="button" class="ev-btn" onClick={() => onHour(toggleHalf(hour))}>
          {pm ? "PM" : "AM"}
        </button>
      </div>
    </div>
  );
}

export function CustomPicker({ initial, onApply }: { initial: RangeDraft; onApply(d: RangeDraft): void }) {
  const [draft, setDraft] = useState(initial);
  const set = (patch: Partial<RangeDraft>) => setDraft({ ...draft, ...patch });
  return (
    <div class="ev-custom">
      <Calendar label="START DATE" value={draft.startDate} onPick={(startDate) => set({ startDate })} />
      <Dial label="START HOUR" hour={draft.startHour} onHour={(startHour) => set({ startHour })} />
      <Calendar label="END DATE" value={draft.endDate} onPick={(endDate) => set({ endDate })} />
      <Dial label="END HOUR" hour={draft.endHour} onHour={(endHour) => set({ endHour })} />
      <button type="button" class="ev-btn on" onClick={() => onApply(draft)}>
        APPLY RANGE
      </button>
    </div>
  );
}
