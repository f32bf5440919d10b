// A row of toggle buttons, one per name, pressed while the name is picked:
// the model picks of the spawn dialog and the routing editor.
export function PickList({
  names,
  picked,
  onToggle,
  label = (name) => name,
}: {
  names: readonly string[];
  picked: readonly string[];
  onToggle(name: string): void;
  label?(name: string): string;
}) {
  return (
    <div class="nexus-picks">
      {names.map((name) => (
        <button type="button" key={name} aria-pressed={picked.includes(name) ? "true" : "false"} onClick={() => onToggle(name)}>
          {label(name)}
        </button>
      ))}
    </div>
  );
}
