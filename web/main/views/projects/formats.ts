// The view's figures: money with two decimals, counts in K/M, "—" for unknown.
import { compactNumber } from "../../shared";
import { isFiniteNumber } from "../../../runtime/json";

export const UNKNOWN = "—";

export function money(value: number | null | undefined): string {
  return isFiniteNumber(value) ? `$${value.toFixed(2)}` : UNKNOWN;
}

export function count(value: number | null | undefined): string {
  return value === null || value === undefined ? UNKNOWN : compactNumber(value);
}

// Cost of one call: cents from $0.01 upward, four decimals below.
export function callCost(value: number): string {
  return value >= 0.01 ? `$${value.toFixed(2)}` : `$${value.toFixed(4)}`;
}

export function inOrbit(createdAt: number, now: number): string {
  const hours = Math.max(0, Math.floor((now - createdAt) / 3_600_000));
  return `${Math.floor(hours / 24)}d ${hours % 24}h in orbit`;
}
