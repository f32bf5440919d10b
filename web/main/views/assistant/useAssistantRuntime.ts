// The assistant view's runtime state: the stored selection of this mode, the
// service's provider-status answer, the custom endpoint, the local runtime
// probe and the runtime test. Everything here is re-read when the view is
// created (once per app mode).
import { useEffect, useRef, useState } from "preact/hooks";
import {
  CUSTOM_PROVIDER,
  assistantErrorText,
  assistantRecord,
  assistantReply,
  laneNeedsLocal,
  readSelection,
  writeSelection,
  type AssistantSelection,
  type CustomEndpointRecord,
  type ProviderAuthStatus,
  isObject,
  type Json,
} from "../../../modules/assistant-project-scope/index";
import { startVisiblePolling } from "../../shared";
import {
  getAssistantProviderStatus,
  getCustomProvider,
  getLocalRuntimeStatus,
  saveCustomProvider,
  SERVICE,
  testAssistantRuntime,
  testCustomProvider,
} from "../../../runtime/index";
import type { LocalStatus } from "./readiness";
import { numberOr } from "../../../runtime/json";

const PROVIDER_STATUS_EVERY_MS = 5000;

export interface TestResult {
  ok: boolean;
  label: string;
  detail: string;
}

export function localStatusFrom(body: Json, probedUrl: string, probedType: string): LocalStatus {
  return {
    loading: false,
    online: body.online === true,
    installed: body.installed === true,
    models: Array.isArray(body.models) ? body.models.filter(isObject) : [],
    detail: typeof body.detail === "string" ? body.detail : "",
    base_url: typeof body.base_url === "string" && body.base_url !== "" ? body.base_url : probedUrl,
    runtime_type: typeof body.runtime_type === "string" && body.runtime_type !== "" ? body.runtime_type : probedType,
    model_count: numberOr(body.model_count, 0),
  };
}

export function useAssistantRuntime(mode: string) {
  const [selection, setSelection] = useState<AssistantSelection>(() => readSelection(mode));
  const [providerStatus, setProviderStatus] = useState<Json | null>(null);
  const [custom, setCustom] = useState<CustomEndpointRecord | null>(null);
  const [form, setForm] = useState({ display_name: "", base_url: "", model: "", api_key: "" });
  const [customBusy, setCustomBusy] = useState(false);
  const [customMessage, setCustomMessage] = useState("");
  const [local, setLocal] = useState<LocalStatus | null>(null);
  const [testing, setTesting] = useState(false);
  const [testResult, setTestResult] = useState<TestResult | null>(null);
  const alive = useRef(true);
  const selectionRef = useRef(selection);
  selectionRef.current = selection;

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  useEffect(() => writeSelection(mode, selection), [selection]);

  // The provider-status answer, kept only when it speaks for this mode.
  useEffect(() => {
    const poll = async () => {
      try {
        const { ok, body } = await assistantRecord(getAssistantProviderStatus(SERVICE, mode));
        if (!alive.current || !ok) return;
        if (body.mode === mode) setProviderStatus(body);
      } catch {
        if (alive.current) setProviderStatus(null);
      }
    };
    return startVisiblePolling({ fetchData: () => void poll(), pollMs: PROVIDER_STATUS_EVERY_MS });
  }, []);

  const fillForm = (record: CustomEndpointRecord) =>
    setForm({ display_name: record.display_name ?? "", base_url: record.base_url ?? "", model: record.model ?? "", api_key: "" });

  useEffect(() => {
    void assistantRecord(getCustomProvider(SERVICE, mode))
      .then(({ ok, body }) => {
        if (!alive.current || !ok) return;
        setCustom(body as CustomEndpointRecord);
        fillForm(body as CustomEndpointRecord);
      })
      .catch(() => undefined);
  }, []);

  // Probe the local runtime whenever it matters and whenever its address
  // changes; an answer for an older address or a torn-down view is dropped.
  const probeSeq = useRef(0);
  const probing = selection.runtime_class === "local" || laneNeedsLocal(selection.routing_policy);
  const { runtime_type: runtimeType, base_url: baseUrl, api_key: apiKey } = selection.local;
  useEffect(() => {
    if (!probing) return;
    const seq = ++probeSeq.current;
    setLocal((prev) => ({ ...(prev ?? localStatusFrom({}, baseUrl, runtimeType)), loading: true }));
    assistantRecord(getLocalRuntimeStatus(SERVICE, baseUrl, runtimeType, apiKey))
      .then(({ body }) => {
        if (!alive.current || seq !== probeSeq.current) return;
        const status = localStatusFrom(body, baseUrl, runtimeType);
        setLocal(status);
        const first = status.models[0]?.id;
        if (selectionRef.current.local.model === "" && typeof first === "string" && first !== "")
          setSelection((s) => ({ ...s, local: { ...s.local, model: first } }));
      })
      .catch((e: unknown) => {
        if (!alive.current || seq !== probeSeq.current) return;
        setLocal({ ...localStatusFrom({}, baseUrl, runtimeType), detail: (e instanceof Error && e.message) || "Unable to inspect local runtime." });
      });
  }, [selection.runtime_class, probing, runtimeType, baseUrl, apiKey]);

  // auth: the provider access the view shows (its mode's answer, through the
  // chosen Google route), so a failure reads as the panel does.
  const runTest = async (cloudReady: boolean, localReady: boolean, auth: ProviderAuthStatus) => {
    const s = selectionRef.current;
    const cloud = s.runtime_class === "cloud";
    if (testing || !(cloud ? cloudReady : localReady)) return;
    setTesting(true);
    const body: Json = cloud
      ? { runtime_class: "cloud", provider: s.cloud.provider, model: s.cloud.model, google_auth_mode: s.cloud.google_auth_mode ?? "backend_default" }
      : { runtime_class: "local", runtime_type: s.local.runtime_type, local_base_url: s.local.base_url, local_model: s.local.model };
    if (!cloud && s.local.api_key !== "") body.local_api_key = s.local.api_key;
    try {
      const answer = await assistantReply(testAssistantRuntime(SERVICE, mode, body), "Runtime test failed");
      if (!alive.current) return;
      const reply = typeof answer.reply === "string" ? answer.reply.trim() : "";
      setTestResult({ ok: true, label: cloud ? "CLOUD TEST PASSED" : "LOCAL TEST PASSED", detail: reply || "READY" });
      if (!cloud && isObject(answer.status)) setLocal(localStatusFrom(answer.status, s.local.base_url, s.local.runtime_type));
    } catch (e) {
      if (!alive.current) return;
      const detail = (e as { detail?: unknown }).detail ?? (e instanceof Error ? e.message : "");
      setTestResult({
        ok: false,
        label: "TEST FAILED",
        detail: assistantErrorText(detail, s.cloud.provider, auth, "Runtime test failed"),
      });
    } finally {
      if (alive.current) setTesting(false);
    }
  };

  const saveCustom = async () => {
    if (customBusy) return;
    setCustomBusy(true);
    const body: Json = { display_name: form.display_name, base_url: form.base_url, model: form.model };
    if (form.api_key.trim() !== "") body.api_key = form.api_key.trim();
    try {
      const { ok, body: answer } = await assistantRecord(saveCustomProvider(SERVICE, mode, body));
      if (!alive.current) return;
      if (!ok) {
        setCustomMessage(typeof answer.detail === "string" && answer.detail ? answer.detail : "Could not save the custom endpoint.");
        return;
      }
      const record = answer as CustomEndpointRecord;
      setCustom(record);
      setForm((f) => ({ ...f, api_key: "" }));
      setSelection((s) => (s.cloud.provider === CUSTOM_PROVIDER ? { ...s, cloud: { ...s.cloud, model: record.model ?? "" } } : s));
      setCustomMessage(record.key_present ? "Saved. Key stored in the local vault." : "Saved. Add an API key to use this endpoint.");
    } catch {
      if (alive.current) setCustomMessage("Could not reach the Vexa backend.");
    } finally {
      if (alive.current) setCustomBusy(false);
    }
  };

  const testCustom = async () => {
    if (customBusy) return;
    setCustomBusy(true);
    try {
      const { ok, body: answer } = await assistantRecord(testCustomProvider(SERVICE, mode));
      if (!alive.current) return;
      const detail = typeof answer.detail === "string" && answer.detail !== "" ? answer.detail : "";
      setCustomMessage(detail || (ok ? "Connection test finished." : "Connection test failed."));
    } catch {
      if (alive.current) setCustomMessage("Could not reach the Vexa backend.");
    } finally {
      if (alive.current) setCustomBusy(false);
    }
  };

  return {
    selection,
    setSelection,
    providerStatus,
    custom,
    form,
    setForm,
    customBusy,
    customMessage,
    saveCustom,
    testCustom,
    local,
    testing,
    testResult,
    setTestResult,
    runTest,
  };
}
