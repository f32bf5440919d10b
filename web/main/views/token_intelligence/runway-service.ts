// What Live reads from and writes to the service: the runway forecasts with
// the API and Zodovira spending series, a provider's plan, and its one-off
// credit grants. A failed answer becomes an error with the service's words.
import {
  addCreditGrant,
  type ApiAnswer,
  failureText,
  getRunway,
  getSpending,
  listCreditGrants,
  removeCreditGrant,
  saveProviderCredit,
  SERVICE,
  statusText,
} from "../../../runtime/index";
import type { CreditGrant, GrantClient, PlanDraft } from "./PlanEditor";
import { readRunwayAnswer } from "./runway-answer";
import type { RunwayPayload } from "./runway-local";

export interface SpendingSeries {
  api: unknown[];
  frontier: unknown[];
}

async function answerValue(request: Promise<ApiAnswer<unknown>>, failure: string): Promise<unknown> {
  const answer = await request;
  if (!answer.ok) throw new Error(statusText(answer, failure));
  return answer.value;
}

export const grantClient: GrantClient = {
  async list(provider) {
    const body = (await answerValue(listCreditGrants(SERVICE, provider), "load failed")) as { grants?: unknown } | null;
    return Array.isArray(body?.grants) ? (body.grants as CreditGrant[]) : [];
  },
  async add(body) {
    const answer = await addCreditGrant(SERVICE, body);
    if (!answer.ok) throw new Error(failureText(answer, "save failed"));
  },
  async remove(id) {
    const answer = await removeCreditGrant(SERVICE, id);
    if (!answer.ok) throw new Error(statusText(answer, "remove failed"));
  },
};

export function fetchLiveRunway(): Promise<[RunwayPayload, SpendingSeries]> {
  return Promise.all([
    answerValue(getRunway(SERVICE), "Runway request failed"),
    answerValue(getSpending(SERVICE, "live"), "API spending request failed"),
    answerValue(getSpending(SERVICE, "frontier"), "Zodovira spending request failed"),
  ]).then(([p, a, f]) => [readRunwayAnswer(p), { api: Array.isArray(a) ? a : [], frontier: Array.isArray(f) ? f : [] }]);
}

export async function saveLivePlan(id: string, draft: PlanDraft, credit: number | null): Promise<void> {
  const answer = await saveProviderCredit(SERVICE, id, {
    credit_usd: credit,
    credit_label: draft.credit_label,
    plan_type: draft.plan_type || "pay-as-you-go",
    reset_date: draft.reset_date,
  });
  if (!answer.ok) throw new Error(statusText(answer, "Plan save failed"));
}
