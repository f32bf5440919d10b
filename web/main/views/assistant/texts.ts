// The assistant view's guidance texts, chosen from the readiness of the
// lane's cloud and local sides.
import { isGoogleAuthUnknown, type Lane, type ProviderAuthStatus } from "../../../modules/assistant-project-scope/index";
import { cloudSituation, type LocalStatus, type Readiness } from "./readiness";

export interface TextInputs {
  r: Readiness;
  auth: ProviderAuthStatus;
  lane: Lane;
  // The local kind's label (K).
  kind: string;
  modeLabel: string;
  demo: boolean;
  counted: boolean;
  enforced: boolean;
}

export function statusChips({ r, lane }: TextInputs): string[] {
  const out: string[] = [];
  if (r.needsCloud)
    out.push(r.cloudReady ? "CLOUD READY" : lane === "draft_then_refine" && r.cloudSelectionReady ? "CLOUD ACCESS CHECKED AT REFINE" : "CLOUD NOT READY");
  if (r.needsLocal) out.push(r.localReady ? "LOCAL READY" : "LOCAL NOT READY");
  if (lane === "draft_then_refine") out.push("NO SILENT FALLBACK");
  return out;
}

export function laneReadinessText({ r, auth, lane, kind }: TextInputs): string {
  const L = auth.activeLabel;
  if (lane === "draft_then_refine") {
    if (!r.canSend)
      return "This lane needs a reachable local model plus a supported cloud provider and model selection. It will not silently skip either step.";
    return r.cloudReady
      ? "Local draft and cloud refine are both ready. If refine fails, Vexa will preserve the local draft and label it partial."
      : `Local draft is ready. Cloud refine access will be checked through ${L}; if access is missing, Vexa will keep the local draft and label the answer partial.`;
  }
  if (lane === "local_only") return r.localReady ? `Local Only is ready on ${kind}.` : `Local Only needs a reachable ${kind} endpoint and selected model.`;
  if (r.cloudReady) return `Cloud Only is ready on ${L}.`;
  const need = isGoogleAuthUnknown(auth) ? "known backend Google auth status" : auth.requiresVaultKey ? "a ready vault key" : "backend Google Cloud ADC";
  return `Cloud Only needs ${need} and a supported assistant model.`;
}

const twoStep = (lane: Lane) => lane === "draft_then_refine";

export function cloudActionText(t: TextInputs): string {
  const L = t.auth.activeLabel;
  switch (cloudSituation(t.r, t.auth, twoStep(t.lane))) {
    case "ready":
      return t.enforced
        ? `Cloud assistant uses direct control-plane requests through ${L}. This lane is separate from proxy routing, but monitored limits are enforced before assistant requests execute.`
        : `Cloud assistant uses direct control-plane requests through ${L}. This lane stays separate from proxy routing, and monitored counting follows the assistant budget posture above.`;
    case "two_step":
      return `Hybrid refine checks ${L} only after the local draft is ready. Missing access keeps the local draft visible instead of dead-ending the run.`;
    case "provider_unavailable":
      return "Saved cloud provider is unavailable. Choose a replacement explicitly.";
    case "model_unavailable":
      return "Saved cloud model is unavailable. Choose a replacement explicitly.";
    case "model_unsupported":
      return "Cloud runtime requires one of the supported assistant-call models shown here.";
    case "auth_unknown":
      return "Cloud runtime is waiting for backend Google auth status.";
    case "key_required":
      return "Cloud runtime requires a vault-backed provider key.";
    default:
      return t.auth.detail;
  }
}

export function localActionText(r: Readiness, status: LocalStatus | null): string {
  if (r.savedLocalModelUnavailable) return "Saved local model is unavailable. Replace it explicitly before testing or sending.";
  return status?.detail || "Use the local runtime to keep assistant traffic off-cloud while preserving current mode context.";
}

export function promptActionText(t: TextInputs, runtimeClass: "cloud" | "local"): string {
  if (runtimeClass === "local") {
    if (t.r.localReady) return `Local ${t.kind} query uses ${t.modeLabel} context with control-plane isolation.`;
    if (t.r.savedLocalModelUnavailable) return "Local runtime is unavailable until you replace the saved local model explicitly.";
    return `Local runtime needs a reachable ${t.kind} endpoint and selected model before sending.`;
  }
  switch (cloudSituation(t.r, t.auth, twoStep(t.lane))) {
    case "ready":
      return t.counted
        ? "Cloud assistant is read-only guidance only. No hidden writes, no tool actions, and assistant cloud accounting remains explicitly separate from proxy capture."
        : "Cloud assistant is read-only guidance only. No hidden writes, no tool actions, and assistant cloud usage is excluded from monitored totals while this posture is off.";
    case "two_step":
      return "Hybrid mode drafts locally first, then attempts cloud refine with clear fallback labeling if access is missing or refine fails.";
    case "provider_unavailable":
      return "Cloud runtime needs an explicit replacement for the saved provider.";
    case "model_unavailable":
      return "Cloud runtime needs an explicit replacement for the saved model.";
    case "model_unsupported":
      return "Cloud runtime needs one supported assistant-call model selected.";
    case "auth_unknown":
      return "Cloud runtime needs backend Google auth status before it can choose the correct auth route.";
    case "key_required":
      return "Cloud runtime needs a ready vault-backed provider key.";
    default:
      return t.auth.detail;
  }
}

export function scopeNote(scope: string): string {
  return `Selected assistant project context: ${scope}. Project configuration and project-scoped limits can be surfaced when relevant, but verified per-project spend/runway may still be unavailable.`;
}

export interface Warning {
  title: string;
  text: string;
}

export function cloudWarning(t: TextInputs, provider: string, model: string, providerLabel: string): Warning {
  switch (cloudSituation(t.r, t.auth, twoStep(t.lane))) {
    case "two_step":
      return {
        title: "Cloud refine access checked after local draft",
        text: "This two-step lane can still draft locally. If cloud provider access is unavailable when refine starts, Vexa keeps the local draft and labels the final answer as a partial fallback.",
      };
    case "provider_unavailable":
      return {
        title: "Saved provider unavailable",
        text: `The saved cloud provider "${provider}" is not available in this build. Choose another provider explicitly before using cloud runtime.`,
      };
    case "model_unavailable":
      return {
        title: "Saved model unavailable",
        text: `The saved cloud model "${model}" is not available for ${providerLabel || provider || "selected provider"}. Replace it explicitly from this list before using cloud runtime.`,
      };
    case "model_unsupported":
      return {
        title: "Assistant model unsupported",
        text: "This provider key is present, but the selected cloud assistant model is not callable here. Choose one of the supported assistant models in this list.",
      };
    case "auth_unknown":
      return {
        title: "Provider auth status unknown",
        text: "Vexa has not received backend Google auth status yet, so it cannot truthfully distinguish Vertex ADC from AI Studio key mode. Refresh backend status before treating this as a missing vault key.",
      };
    case "key_required":
      return {
        title: "Provider key missing",
        text: "Vexa Assistant uses the existing vault-backed provider key. Add a key in Control Center before sending a cloud query.",
      };
    default:
      return { title: "Provider auth not ready", text: t.auth.detail };
  }
}

export function localWarning(r: Readiness, kind: string, runtimeType: string, model: string): Warning {
  if (r.savedLocalModelUnavailable)
    return {
      title: "Saved local model unavailable",
      text: `The local runtime no longer reports the saved model "${model}" at this endpoint. Choose another local model explicitly before sending or testing.`,
    };
  return {
    title: `${kind} not detected`,
    text:
      runtimeType === "openai_compatible"
        ? "Start an OpenAI-compatible server (for example llama.cpp's llama-server bound to --host 0.0.0.0, or LM Studio's local server), then confirm this endpoint responds at /v1/models."
        : "Install or start Ollama, then confirm this endpoint responds. A typical setup is `ollama serve`, then pull a model such as `llama3.1:8b` or another local model you want available here.",
  };
}

export function localModelHint(status: LocalStatus | null, runtimeType: string, model: string, listed: boolean): string {
  if (!status || status.loading) return "checking runtime…";
  if (!status.online) return "runtime offline · enter name to save for when it is online";
  const n = status.models.length;
  if (n > 0) {
    if (model !== "") return listed ? "saved model matches a live-detected model" : "saved model not found at this endpoint";
    return `${n} ${n === 1 ? "model" : "models"} available`;
  }
  return runtimeType === "openai_compatible" ? "runtime reports no models at /v1/models" : "no models pulled yet · try `ollama pull qwen2.5-coder:7b`";
}

export function cloudChips(t: TextInputs, pathLabel: string): string[] {
  const { auth, r } = t;
  const out = [auth.isGoogleVertexActive ? "GOOGLE VERTEX AI / CLOUD ADC" : "CONTROL-PLANE VAULT PATH"];
  if (auth.isGoogleVertexActive)
    out.push(
      auth.status === "live_only"
        ? "LIVE-ONLY DEVICE CREDENTIAL"
        : auth.status === "missing_config"
          ? "BACKEND CONFIG MISSING"
          : "NO API KEY REQUIRED ON THIS DEVICE",
    );
  else out.push(r.keyReady ? "KEY READY" : twoStep(t.lane) ? "REFINE ACCESS CHECKED AFTER DRAFT" : "KEY MISSING");
  if (t.demo) out.push(`${t.modeLabel} MODE PACKET`);
  if (auth.isGoogleVertexActive) out.push((auth.status || "configured").toUpperCase().replace(/_/g, " "));
  out.push(pathLabel || "DIRECT PROVIDER QUERY");
  if (r.savedProviderUnavailable || r.savedModelUnavailable) out.push("REPLACE SAVED SELECTION");
  return out;
}

export function cloudCopy(t: TextInputs): string {
  const { auth } = t;
  if (auth.isGoogleVertexActive && (auth.status === "missing_config" || auth.status === "live_only")) return auth.detail;
  if (auth.isGoogleVertexActive)
    return "Cloud runtime uses Google Cloud Application Default Credentials through the backend. No Google API key is required on this device; any stored Google vault key is only an AI Studio fallback.";
  if (t.demo)
    return `Cloud runtime uses the existing provider access for real control-plane requests while grounding only to the ${t.modeLabel} mode packet. It never uses the proxy request lane and does not write Showcase/Sandbox requests into Live monitored telemetry.`;
  return "Cloud runtime uses the existing vault-backed provider key and direct control-plane requests. It never uses the proxy request lane; monitored counting and monitored-limit behavior follow the assistant budget posture shown below.";
}

export function contextLabel(lane: Lane, demo: boolean, modeLabel: string): string {
  const prefix = demo ? modeLabel : "LIVE";
  if (lane === "draft_then_refine") return `${prefix} TWO-STEP CONTEXT`;
  if (lane === "cloud_only") return `${prefix} CLOUD CONTEXT`;
  return `${modeLabel} LOCAL CONTEXT`;
}

export interface BudgetPosture {
  counted: boolean;
  enforce: boolean;
  enforced: boolean;
  requestedInactive: boolean;
}

export function budgetPosture(settings: Record<string, unknown>): BudgetPosture {
  const counted = settings.assistant_include_in_monitored_stats !== false;
  const enforce = settings.assistant_enforce_monitored_limits === true;
  return { counted, enforce, enforced: counted && enforce, requestedInactive: enforce && !counted };
}

export function budgetTexts(p: BudgetPosture) {
  return {
    chips: [
      p.counted ? "COUNTED IN MONITORED STATS" : "EXCLUDED FROM MONITORED STATS",
      p.enforced ? "MONITORED LIMITS ENFORCED" : p.requestedInactive ? "ENFORCEMENT REQUESTED / INACTIVE" : "MONITORED LIMITS NOT ENFORCED",
    ],
    countText: p.counted
      ? "Successful assistant cloud requests are included in monitored live totals and spend math as assistant-tagged control-plane rows, not as proxy traffic."
      : "Assistant cloud requests remain separate control-plane rows under the hood, but monitored totals, spend views, and monitored-limit accounting exclude them.",
    enforceText: p.enforced
      ? "Assistant cloud runtime tests and queries are blocked before execution when monitored budgets or monitored rate limits are already at limit."
      : p.requestedInactive
        ? "Enforcement is requested, but it stays inactive while assistant cloud usage is excluded from monitored stats. Turn counting on if you want assistant requests to honor monitored limits."
        : "Assistant cloud requests stay outside monitored-limit blocking. They may still be counted in monitored totals after success if counting remains on.",
  };
}

export function demoBudgetText(modeLabel: string): string {
  return `Cloud assistant traffic can run in ${modeLabel} as control-plane traffic grounded to the selected mode packet. Counting and monitored-limit settings remain editable in Live, and non-Live cloud probes do not write into Live monitored telemetry.`;
}
