// The Flight Rules summary on the Limits view: the live mode, what was
// observed, the reroute and the last action, with the way to the full page.
import { flightRulesSummary, readFlightRulesStatus, type JsonObject } from "../../shared";

export function FlightRulesCard({ status, onOpen }: { status: JsonObject | null; onOpen(): void }) {
  const summary = flightRulesSummary(readFlightRulesStatus(status), Date.now());
  return (
    <section class="ld-flight glass-panel" aria-label="Flight Rules">
      <div>
        <h3>Flight Rules</h3>
        <p>
          Dedicated routing and policy surface. Check the live summary here, then open the full Flight Rules page for mode changes, fallback targets,
          observability, and guided testing.
        </p>
        <button type="button" onClick={onOpen}>
          OPEN FLIGHT RULES →
        </button>
      </div>
      <div class="ld-flight-stats">
        {(
          [
            ["Live Mode", summary.mode],
            ["Observed", summary.observed],
            ["Reroute", summary.reroute],
            ["Last Action", summary.lastAction],
          ] as const
        ).map(([label, stat]) => (
          <div key={label} class="ld-flight-stat" title={stat.tooltip}>
            <span>{label}</span>
            <b>{stat.value}</b>
            <small>{stat.note}</small>
          </div>
        ))}
      </div>
    </section>
  );
}
