import { describe, expect, it } from "vitest";
import { scrubSecrets } from "./scrub";

describe("secret scrubber", () => {
  it.each([
    ["key sk-ant-api03-abcdefghijklmnop done", "key [redacted] done"],
    ["sk-proj-ABCDEFGHIJKLmnop", "[redacted]"],
    ["ghp_abcdefghijklmnopqrstuvwxyz123", "[redacted]"],
    ["github_pat_11ABCDEFGHIJKLMNOPQRSTU", "[redacted]"],
    ["xoxb-1234567890-abc", "[redacted]"],
    ["AKIAABCDEFGHIJKLMNOP", "[redacted]"],
    ["AIzaSyA1234567890abcdefghijklmnopqrs", "[redacted]"],
    ["sk_live_abcdefghijk", "[redacted]"],
    ["-----BEGIN PRIVATE KEY-----\nMIIE\n-----END PRIVATE KEY----- ok", "[redacted] ok"],
    ["-----BEGIN EC PRIVATE KEY-----\nMIIE never ends", "[redacted]"],
    ["Authorization: BEARER abcdefghijklmnopq", "Authorization: [redacted]"],
    ["eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.abcdefghij", "[redacted]"],
    ["https://me:hunter2@example.com/path", "https://me:[redacted]@example.com/path"],
    ["db_password = 'hunter2'", "db_password = '[redacted]'"],
    ['{"client_secret": "abc"}', '{"client_secret": "[redacted]"}'],
    ["random aB3dE5fG7hI9jK1lM3nO5pQ7 tail", "random [redacted] tail"],
    ["0123456789abcdef0123456789abcdef01234567", "0123456789abcdef0123456789abcdef01234567"],
    ["ALLUPPERCASEANDDIGITS1234567890", "ALLUPPERCASEANDDIGITS1234567890"],
    ["fixed the login bug", "fixed the login bug"],
  ])("%j", (input, output) => {
    const r = scrubSecrets(input);
    expect(r.text).toBe(output);
    expect(r.changed).toBe(input !== output);
  });
});
