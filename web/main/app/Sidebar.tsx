// The sidebar: the logo and a button per view of the view table.
import { VIEWS } from "../core/views";
import { memo } from "preact/compat";

// Memoised: the root redraws every few seconds for its clocks, and the sidebar
// changes only with the view shown.
export const Sidebar = memo(function Sidebar({ view, navigate }: { view: string; navigate(id: string): void }) {
  return (
    <nav class="vexa-sidebar" aria-label="Views">
      <svg width="34" height="34" viewBox="0 0 34 34" aria-hidden="true">
        <defs>
          <linearGradient id="vexa-logo" x1="0" y1="0" x2="1" y2="1">
            <stop offset="0" stop-color="#818CF8" />
            <stop offset="1" stop-color="#C084FC" />
          </linearGradient>
        </defs>
        <circle cx="17" cy="17" r="15" fill="none" stroke="url(#vexa-logo)" stroke-width="2.5" />
        <circle cx="17" cy="17" r="8" fill="none" stroke="url(#vexa-logo)" stroke-width="2.5" />
      </svg>
      {VIEWS.map((v) => (
        <button
          key={v.id}
          type="button"
          title={v.label}
          aria-label={v.label}
          data-view={v.id}
          class={v.id === view ? "active" : ""}
          onClick={() => navigate(v.id)}
        >
          {v.icon}
        </button>
      ))}
    </nav>
  );
});
