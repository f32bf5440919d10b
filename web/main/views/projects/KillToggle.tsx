// A project's kill switch, shared by the detail panel, the grid and the
// selected project's card; a click on it does not select the project.
export function KillToggle({ active, onToggle }: { active: boolean; onToggle(): void }) {
  return (
    <button
      type="button"
      class={`nexus-toggle ${active ? "on" : "off"}`}
      aria-pressed={active ? "false" : "true"}
      aria-label="Project kill switch"
      onClick={(e) => {
        e.stopPropagation();
        onToggle();
      }}
    >
      {active ? "LIVE" : "KILLED"}
    </button>
  );
}
