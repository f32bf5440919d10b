// Small pieces every Alerts card uses: a coloured badge, an ON/OFF switch,
// an action note and a status tile.
import { CATEGORY_DESCRIPTORS, NOTE_COLOURS, type ActionNote } from "../../shared";
import type { ComponentChildren } from "preact";
import type { Tile } from "./alerts-overview";

export function Badge({ label, tone, testId }: { label: string; tone: string; testId?: string }) {
  return (
    <span class="alerts-badge" data-testid={testId} style={{ color: tone, borderColor: `${tone}66` }}>
      {label}
    </span>
  );
}

export function Switch(props: { on: boolean; disabled?: boolean; title?: string; onToggle(): void; testId?: string; label?: string }) {
  return (
    <button
      type="button"
      class={`alerts-switch${props.on ? " on" : ""}`}
      aria-pressed={props.on}
      aria-label={props.label}
      disabled={props.disabled}
      title={props.title}
      data-testid={props.testId}
      onClick={(e) => {
        e.stopPropagation();
        props.onToggle();
      }}
    >
      {props.on ? "ON" : "OFF"}
    </button>
  );
}

export function Note({ note, testId }: { note: ActionNote | null | undefined; testId?: string }) {
  if (!note?.message) return null;
  return (
    <p class="alerts-note" data-testid={testId} data-tone={note.tone} style={{ color: NOTE_COLOURS[note.tone] }}>
      {note.message}
    </p>
  );
}

export function TileView({ tile, children, testId }: { tile: Tile; children?: ComponentChildren; testId?: string }) {
  return (
    <div class="alerts-tile" data-testid={testId}>
      <span class="alerts-tile-label">{tile.label}</span>
      <Badge label={tile.value} tone={tile.tone} />
      <small>{tile.detail}</small>
      {children}
    </div>
  );
}

type Category = (typeof CATEGORY_DESCRIPTORS)[number]["key"];

// One channel's alert-category route toggles; routing is live-mode only.
export function RouteButtons({ routes, live, onToggle }: { routes: readonly string[]; live: boolean; onToggle(category: Category): void }) {
  return (
    <>
      {CATEGORY_DESCRIPTORS.map((c) => {
        const on = routes.includes(c.key);
        return (
          <button
            key={c.key}
            type="button"
            class={on ? "on" : ""}
            data-route={c.key}
            aria-pressed={on}
            disabled={!live}
            title={live ? c.hint : "Alert category routing is live-mode only."}
            style={on ? { color: c.colour, borderColor: c.colour } : undefined}
            onClick={() => onToggle(c.key)}
          >
            {c.short}
          </button>
        );
      })}
    </>
  );
}
