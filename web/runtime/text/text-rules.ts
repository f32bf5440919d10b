// The text rules the shell, the service and the pages share, so a value reads
// alike on every side: Unicode White_Space at the ends (the rule the stored
// files and the shell and service rely on) and ASCII-only case folding.
// JavaScript's own trim() differs on two characters: it strips U+FEFF (the
// byte order mark, no white space) and keeps U+0085 (next line, white space).

// The White_Space property of the Unicode character database.
export function isUnicodeWhitespace(codePoint: number): boolean {
  return (
    (codePoint >= 0x09 && codePoint <= 0x0d) ||
    codePoint === 0x20 ||
    codePoint === 0x85 ||
    codePoint === 0xa0 ||
    codePoint === 0x1680 ||
    (codePoint >= 0x2000 && codePoint <= 0x200a) ||
    codePoint === 0x2028 ||
    codePoint === 0x2029 ||
    codePoint === 0x202f ||
    codePoint === 0x205f ||
    codePoint === 0x3000
  );
}

// Every White_Space character dropped from both ends; none of them lies
// outside the Basic Multilingual Plane, so code units do.
export function trimUnicodeWhitespace(text: string): string {
  let begin = 0;
  let end = text.length;
  while (begin < end && isUnicodeWhitespace(text.charCodeAt(begin))) begin += 1;
  while (end > begin && isUnicodeWhitespace(text.charCodeAt(end - 1))) end -= 1;
  return text.slice(begin, end);
}

// Lower-cases A-Z only; every other character stays as it is.
export function asciiLowerCase(text: string): string {
  return text.replace(/[A-Z]+/g, (run) => run.toLowerCase());
}
