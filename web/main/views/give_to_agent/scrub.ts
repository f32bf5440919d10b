// Takes secret-looking text out of whatever an agent pasted back: provider
// and service keys, tokens, private keys, bearer credentials, passwords in
// URLs or after password-like keys, and long random-looking runs.
const REDACTED = "[redacted]";

const WHOLE: readonly RegExp[] = [
  /sk-(?:ant-|proj-|live-|test-)?[A-Za-z0-9_-]{12,}/g,
  /(?:ghp|gho|ghu|ghs|ghr)_[A-Za-z0-9]{20,}/g,
  /github_pat_[A-Za-z0-9_]{20,}/g,
  /xox[abprs]-[A-Za-z0-9-]{10,}/g,
  /AKIA[A-Z0-9]{16}/g,
  /AIza[A-Za-z0-9_-]{30,}/g,
  /(?:sk|pk|rk)_(?:live|test)_[A-Za-z0-9]{10,}/g,
  /-----BEGIN [A-Z ]*PRIVATE KEY-----[\s\S]*?(?:-----END [A-Z ]*PRIVATE KEY-----|$)/g,
  /bearer\s+[A-Za-z0-9._~+/=-]{16,}/gi,
  /eyJ[A-Za-z0-9_-]{7,}\.[A-Za-z0-9_-]{10,}\.[A-Za-z0-9_-]{5,}/g,
];
const URL_PASSWORD = /([A-Za-z][A-Za-z0-9+.-]*:\/\/[^\s:/@]+:)[^\s@/]+@/g;
const NAMED_VALUE =
  /((?:[A-Za-z0-9]+[_-])?(?:password|passwd|pwd|secret|token|api[_\- ]?key|access[_\- ]?key|private[_\- ]?key|client[_\- ]?secret)["']?\s*[:=]\s*["']?)([^\s"',;]+)/gi;
const LONG_RUN = /[A-Za-z0-9+=]{24,}/g;

function looksRandom(run: string): boolean {
  return !/^[0-9a-fA-F]+$/.test(run) && /[a-z]/.test(run) && /[A-Z]/.test(run) && /[0-9]/.test(run);
}

export interface Scrubbed {
  text: string;
  changed: boolean;
}

export function scrubSecrets(input: string): Scrubbed {
  let text = input;
  for (const re of WHOLE) text = text.replace(re, REDACTED);
  text = text.replace(URL_PASSWORD, `$1${REDACTED}@`);
  text = text.replace(NAMED_VALUE, (_m, head: string, value: string) => head + (value.startsWith("[redacted") ? value : REDACTED));
  text = text.replace(LONG_RUN, (run) => (looksRandom(run) ? REDACTED : run));
  return { text, changed: text !== input };
}
