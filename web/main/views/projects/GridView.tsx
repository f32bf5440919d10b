// The grid of project cards, with a last tile that opens the creation dialog.
import { useState } from "preact/hooks";
import { metricSum, type ProjectListEntry } from "../../shared";
import { budgetPercent } from "./telemetry";
import { Emblem } from "./Emblem";
import { KillToggle } from "./KillToggle";
import type { NexusEnv } from "./env";
import { count, money } from "./formats";

export function GridView({ env, projects, onSelect, onSpawn }: { env: NexusEnv; projects: ProjectListEntry[]; onSelect(name: string): void; onSpawn(): void }) {
  const [confirming, setConfirming] = useState<string | null>(null);
  return (
    <div class="nexus-grid">
      {projects.map((project, i) => {
        const budget = env.budgetOf(project.name, project.limit);
        const percent = budgetPercent(project.spent, budget.limit);
        const hot = !budget.limitsDisabled && percent >= 95;
        return (
          <article
            key={project.name}
            class={`nexus-card${project.active ? "" : " inactive"}`}
            style={{ animationDelay: `${i * 0.05}s`, borderColor: `${project.color}55` }}
            data-project={project.name}
            onClick={() => onSelect(project.name)}
          >
            <header>
              <Emblem shape={project.shape} icon={project.icon} logo={project.logo} color={project.color} />
              <div>
                <h4>{project.name}</h4>
                <small>{`${project.id.slice(0, 12)} · ${project.active ? "ROUTING" : "BLOCKED"}`}</small>
              </div>
              <KillToggle active={project.active} onToggle={() => void env.toggleKill(project.name)} />
              {confirming === project.name ? (
                <span>
                  <button
                    type="button"
                    class="nexus-btn danger"
                    onClick={(e) => {
                      e.stopPropagation();
                      env.store.removeProject(project.name);
                      setConfirming(null);
                    }}
                  >
                    CONFIRM
                  </button>
                  <button
                    type="button"
                    class="nexus-btn"
                    onClick={(e) => {
                      e.stopPropagation();
                      setConfirming(null);
                    }}
                  >
                    ×
                  </button>
                </span>
              ) : (
                <button
                  type="button"
                  class="nexus-btn"
                  title="Delete Project"
                  onClick={(e) => {
                    e.stopPropagation();
                    setConfirming(project.name);
                  }}
                >
                  ✕
                </button>
              )}
            </header>
            <div class="nexus-figs">
              <div>
                <span>TPM</span>
                <b>{project.active ? count(metricSum(project, "tpm").value) : "—"}</b>
              </div>
              <div>
                <span>Spent</span>
                <b class={hot ? "nexus-bad" : ""}>{money(project.spent)}</b>
              </div>
              <div>
                <span>Budget</span>
                <b>{budget.limitsDisabled ? "∞" : money(budget.limit)}</b>
              </div>
            </div>
            {budget.limitsDisabled ? (
              <span class="nexus-chip">∞ LIMITS BYPASSED</span>
            ) : (
              <div>
                <small>{`LIMITS ARMED ${Math.round(percent)}%`}</small>
                <div class="nexus-bar">
                  <i class={hot ? "hot" : ""} style={{ width: `${percent}%` }} />
                </div>
              </div>
            )}
            <div>
              {Object.keys(project.providers)
                .filter((p) => p in env.registry)
                .map((p) => (
                  <span class="nexus-chip" key={p} style={{ color: env.registry[p].color }}>
                    {env.registry[p].name}
                  </span>
                ))}
            </div>
          </article>
        );
      })}
      <button type="button" class="nexus-spawn-tile" onClick={onSpawn}>
        SPAWN NODE
      </button>
    </div>
  );
}
