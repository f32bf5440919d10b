// The bucket value rules, held here as well because this module may import
// nothing but the assistant's project scope: the forms that use it run in
// the detached assistant, which does not load the main window's limit code.
// The two copies must agree; the test beside this file pins them together.
const MAX_DOLLAR_AMOUNT = 35184372088831.99;

export function dollarValueError(value: unknown): string | null {
  if (typeof value !== "number" || !Number.isFinite(value) || value < 0) return "Enter a finite nonnegative number.";
  const cents = Math.round(value * 100);
  if (value > MAX_DOLLAR_AMOUNT || !Number.isSafeInteger(cents) || cents / 100 !== value) return "Use whole cents within safe currency precision.";
  return null;
}

export function rateValueError(value: unknown): string | null {
  if (typeof value !== "number" || !Number.isFinite(value) || value < 0) return "Enter a finite nonnegative number.";
  return Number.isSafeInteger(value) ? null : "Use a nonnegative safe integer for RPM/TPM.";
}
