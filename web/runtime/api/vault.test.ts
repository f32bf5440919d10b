import { describe, expect, it } from "vitest";
import { vaultKeyRequest } from "./vault";

describe("the stored key request", () => {
  it("sends only the purpose without a PIN, and encodes the provider", () => {
    expect(vaultKeyRequest("openai")).toEqual({ path: "/vault/provider/openai/key", body: { purpose: "copy" } });
    expect(vaultKeyRequest("a/b", "reveal", "1234", "alpha")).toEqual({
      path: "/vault/provider/a%2Fb/key",
      body: { purpose: "reveal", pin: "1234", project_name: "alpha" },
    });
  });
});
