import { describe, expect, it } from "vitest";
import { copyDoctorSnapshot, doctorFields, doctorMessageMs, fallbackDoctorContext, loadDoctorContext } from "./doctor-box";

const BASE = "http://127.0.0.1:43117";
const statusFetch = (status: number, body: string) =>
  (async () => new Response(body, { status, statusText: status === 200 ? "OK" : "Service Unavailable" })) as unknown as typeof fetch;

describe("runtime proof box", () => {
  it.each([
    ["a null answer", async () => null],
    ["a failed command", async () => Promise.reject(new Error("no shell"))],
  ])("falls back to the browser record on %s", async (_name, load) => {
    const context = await loadDoctorContext(load, BASE);
    expect(context).toEqual(fallbackDoctorContext(BASE));
    expect(context).toEqual({
      apiBase: BASE,
      apiBaseSource: "browser_api_base",
      repo: {},
      preflight: { status: "unavailable", headline: "Backend owner evidence is unavailable outside the desktop shell." },
      backendPort: { status: "unavailable", headline: "Backend port evidence is unavailable outside the desktop shell." },
    });
    expect(doctorFields(context, BASE)).toEqual({
      apiBase: BASE,
      owner: "Backend owner evidence is unavailable outside the desktop shell.",
      port: { label: "UNAVAILABLE", detail: "Backend port evidence is unavailable outside the desktop shell.", tone: "muted" },
    });
  });

  it("reads the shell's record and marks a split port as failing", () => {
    const fields = doctorFields({ apiBase: BASE, preflight: { headline: "Owned by this app." }, backendPort: { status: "split", actualPort: 43117 } }, null);
    expect(fields.owner).toBe("Owned by this app.");
    expect(fields.port.tone).toBe("fail");
    expect(doctorFields(null, null).apiBase).toBe("unavailable");
  });

  it("copies the snapshot text and previews its one-line summary", async () => {
    let copied = "";
    const result = await copyDoctorSnapshot({
      load: async () => null,
      pageApiBase: BASE,
      mode: "live",
      shell: false,
      copy: async (text) => {
        copied = text;
        return true;
      },
      fetchImpl: statusFetch(200, JSON.stringify({ mode: "live" })),
      nowMs: () => 1_700_000_000_000,
    });
    expect(result.message).toBe("Doctor snapshot copied.");
    expect(result.tone).toBe("success");
    expect(copied.startsWith("Vexa Doctor Snapshot")).toBe(true);
    expect(copied).toContain("control_center_browser_frontend_identity");
    expect(result.preview).not.toBe("");
  });

  it("keeps a refused clipboard as a warning", async () => {
    const result = await copyDoctorSnapshot({
      load: async () => null,
      pageApiBase: BASE,
      mode: "showcase",
      shell: true,
      copy: async () => false,
      fetchImpl: statusFetch(503, "down"),
    });
    expect(result).toMatchObject({ message: "clipboard unavailable", tone: "warn", preview: "" });
    expect(doctorMessageMs(result.tone)).toBe(2600);
  });
});
