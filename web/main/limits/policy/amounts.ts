// The value rules of a limit bucket and the exact parsing of typed amounts.
// Dollar amounts are held as whole cents up to 2^45 dollars so the backend's
// integer cents and the page's numbers can never disagree.
export type LimitUnit = "dollars" | "rpm" | "tpm";

export const MAX_DOLLAR_AMOUNT = 35184372088831.99;

export const MSG_NOT_NONNEGATIVE = "Enter a finite nonnegative number.";
export const MSG_CENTS_PRECISION = "Use whole cents within safe currency precision.";
export const MSG_RATE_INTEGER = "Use a nonnegative safe integer for RPM/TPM.";
export const MSG_NOT_DECIMAL = "Enter a decimal currency value.";
export const MSG_WHOLE_CENTS = "Use whole cents.";
export const MSG_INEXACT_CENTS = "This amount cannot preserve its exact cents. Use a smaller value.";

export function bucketValueError(value: unknown, unit: string = "dollars"): string | null {
  if (typeof value !== "number" || !Number.isFinite(value) || value < 0) return MSG_NOT_NONNEGATIVE;
  if (unit === "dollars") {
    if (value > MAX_DOLLAR_AMOUNT || !Number.isSafeInteger(Math.round(value * 100)) || Math.round(value * 100) / 100 !== value) {
      return MSG_CENTS_PRECISION;
    }
    return null;
  }
  if ((unit !== "rpm" && unit !== "tpm") || !Number.isSafeInteger(value)) return MSG_RATE_INTEGER;
  return null;
}

export interface ParsedLimit {
  value: number | null;
  error: string | null;
}

const DECIMAL_TEXT = /^\+?(\d+\.?\d*|\.\d+)(?:[eE]([+-]?\d+))?$/;
const MAX_SCALE_DIGITS = 18;

// Exact whole cents of decimal text, or the reason it has none.
function exactCents(text: string): { cents: bigint } | { error: string } {
  const match = DECIMAL_TEXT.exec(text)!;
  const [whole, fraction = ""] = match[1].split(".");
  const digits = (whole + fraction).replace(/^0+/, "");
  if (digits === "") return { cents: 0n };
  const exponent = match[2] === undefined ? 0 : Number(match[2]);
  const scale = exponent - fraction.length + 2;
  if (scale >= 0) {
    if (scale > MAX_SCALE_DIGITS) return { error: MSG_CENTS_PRECISION };
    return { cents: BigInt(digits) * 10n ** BigInt(scale) };
  }
  const dropped = -scale;
  const trailingZeros = digits.length - digits.replace(/0+$/, "").length;
  if (dropped > trailingZeros) return { error: MSG_WHOLE_CENTS };
  return { cents: BigInt(digits.slice(0, digits.length - dropped)) };
}

// Typed dollar text is checked for its form and its exact cents before the
// numeric rules, so "12.345" reads as a cents problem rather than a precision
// one and letters read as "not a decimal" rather than "not a number".
export function parseLimitInput(value: unknown, unit: string = "dollars"): ParsedLimit {
  if (value === null || value === undefined || typeof value === "boolean") return { value: null, error: MSG_NOT_NONNEGATIVE };
  if (typeof value === "string" && value.trim() === "") return { value: null, error: MSG_NOT_NONNEGATIVE };
  if (typeof value !== "string" || unit !== "dollars") {
    const number = typeof value === "number" ? value : Number(typeof value === "string" ? value.trim() : value);
    const error = bucketValueError(number, unit);
    return error ? { value: null, error } : { value: number, error: null };
  }
  const text = value.trim();
  const number = Number(text);
  if (!DECIMAL_TEXT.test(text)) {
    const error = Number.isFinite(number) && number < 0 ? MSG_NOT_NONNEGATIVE : MSG_NOT_DECIMAL;
    return { value: null, error };
  }
  const exact = exactCents(text);
  if ("error" in exact) return { value: null, error: exact.error };
  const valueError = bucketValueError(number, unit);
  if (valueError) return { value: null, error: valueError };
  if (BigInt(Math.round(number * 100)) !== exact.cents) return { value: null, error: MSG_INEXACT_CENTS };
  return { value: number, error: null };
}

export type CommitTrigger = "escape" | "blur" | "enter" | "change";

export interface CommittedInput {
  draft: string;
  error: string | null;
  committedValue: number | null;
}

export function commitLimitInput(
  draft: string,
  committedValue: number | null,
  trigger: CommitTrigger | string,
  ceiling: number | null = null,
  unit: string = "dollars",
): CommittedInput {
  if (trigger === "escape") return { draft: committedValue === null ? "" : String(committedValue), error: null, committedValue: null };
  const parsed = parseLimitInput(draft, unit);
  let error = parsed.error;
  if (!error && ceiling !== null && parsed.value! > ceiling) error = `Warning must not exceed the configured ceiling (${ceiling}).`;
  if (!error && (trigger === "blur" || trigger === "enter")) {
    return { draft: String(parsed.value), error: null, committedValue: parsed.value !== committedValue ? parsed.value : null };
  }
  return { draft, error, committedValue: null };
}
