// The detail panel's cap editors: each known provider's budget and TPM caps
// with its loads, and each listed model's RPM cap.
import { LimitSlider, getSliderMax, isUnlimited, modelFlagKey, rpmSliderMaximum, tpmSliderMaximum } from "../../shared";
import type { PanelSectionProps } from "./env";
import { count } from "./formats";
import { Bar, pct } from "./LoadBar";
import { nonNegativeOrNull, numericOrNull } from "../../../runtime/json";

export function ProjectCaps({ env, project, budget, known, providerModels, values, edit }: PanelSectionProps) {
  const { state, registry } = env;
  return (
    <>
      <section>
        <h5>Provider Keys & TPM Caps</h5>
        {known.map((p) => {
          const entry = project.providers[p];
          const tpm = nonNegativeOrNull(numericOrNull(entry.tpm));
          const tpmCap = values.providerTpmCaps[p] ?? 0;
          const budgetCap = values.providerBudgetCaps[p] ?? 0;
          const unlimited = isUnlimited(state, `provider::${p}`);
          return (
            <div class="nexus-key" key={p}>
              <div class="nexus-row">
                <strong>{registry[p].name}</strong>
                <span>{unlimited ? "∞ UNLIMITED" : `${count(tpm)} TPM`}</span>
              </div>
              <p>TPM LOAD</p>
              <Bar percent={pct(tpm, tpmCap)} hot={pct(tpm, tpmCap) > 90} />
              <p>BUDGET LOAD</p>
              <Bar percent={pct(nonNegativeOrNull(numericOrNull(entry.cost)) ?? nonNegativeOrNull(numericOrNull(entry.spent)), budgetCap)} />
              <LimitSlider
                label="EST. BUDGET CAP"
                unit="dollars"
                value={budgetCap}
                max={Math.max(budget.limit, budgetCap)}
                onChange={(v) => edit(`provider.${p}.budget`, (s) => ({ ...s, providerBudgetCaps: { ...s.providerBudgetCaps, [p]: v } }))}
              />
              <LimitSlider
                label="TRAFFIC TPM CAP"
                unit="tpm"
                value={tpmCap}
                max={tpmSliderMaximum({ sliderMax: getSliderMax(state, `tpm::${p}`, 0), providerLimit: entry.limit, currentTpm: tpm, currentCap: tpmCap })}
                onChange={(v) => edit(`provider.${p}.tpm`, (s) => ({ ...s, providerTpmCaps: { ...s.providerTpmCaps, [p]: Math.round(v) } }))}
              />
            </div>
          );
        })}
      </section>

      <section>
        <h5>Model RPM Caps</h5>
        {known.flatMap((p) =>
          providerModels[p].map((model) => {
            const key = `${p}::${model}`;
            if (isUnlimited(state, modelFlagKey(model))) {
              return <p key={key}>{model} ∞ UNLIMITED</p>;
            }
            const rpm = values.modelRpms[key] ?? 500;
            return (
              <LimitSlider
                key={key}
                label={`${model} configured RPM`}
                unit="rpm"
                value={rpm}
                max={rpmSliderMaximum({ providerTpmCap: values.providerTpmCaps[p], currentRpm: project.providers[p].rpm, currentCap: rpm })}
                onChange={(v) => edit(`model.${p}.${model}.rpm`, (s) => ({ ...s, modelRpms: { ...s.modelRpms, [key]: Math.round(v) } }))}
              />
            );
          }),
        )}
      </section>
    </>
  );
}
