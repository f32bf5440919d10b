// How the agent surfaces (Agent Ops, Give to Agent) read an agent-activity
// answer. Failures are values: {ok: false, error} with the service's code,
// "HTTP <status>", or "local_service_unreachable" when nothing readable came
// back. The answer's own {ok: false} or {available: false} is a failure too.
import { answerBody, type ApiAnswer } from "../../runtime/index";
import { objectOrNull } from "../../runtime/json";

export interface AgentActivityResult<T = Record<string, unknown>> {
  ok: boolean;
  data: T | null;
  error: string | null;
}

export async function agentActivityResult<T = Record<string, unknown>>(pending: Promise<ApiAnswer<unknown>>): Promise<AgentActivityResult<T>> {
  const answer = await pending;
  const doc = objectOrNull(answerBody(answer));
  if (doc === null) return { ok: false, data: null, error: "local_service_unreachable" };
  if (answer.ok && doc.ok !== false && doc.available !== false) return { ok: true, data: doc as T, error: null };
  const error = typeof doc.error === "string" ? doc.error : typeof doc.reason === "string" ? doc.reason : `HTTP ${answer.status}`;
  return { ok: false, data: doc as T, error };
}
