import { describe, expect, it } from "vitest";
import { shortenPath } from "./paths";

describe("shown paths", () => {
  it.each([
    ["/home/you/projects/my-site", "~/projects/my-site"],
    ["/home/me/my-site", "~/my-site"],
    ["/Users/you", "~"],
    ["/srv/x", "/srv/x"],
    ["/srv/home/me/x", "/srv/home/me/x"],
    ["/homestead/x", "/homestead/x"],
    [`/home/you/${"a".repeat(40)}/${"b".repeat(30)}/site`, `~/…/${"b".repeat(30)}/site`],
    [`/home/me/${"a".repeat(30)}/${"b".repeat(30)}/project`, `~/…/${"b".repeat(30)}/project`],
    [`/opt/${"a".repeat(40)}/${"b".repeat(40)}/project`, `/…/${"b".repeat(40)}/project`],
    [`/srv/${"a".repeat(70)}/site`, "/…/site"],
  ])("%s shows as %s, within 64 characters", (path, shown) => {
    expect(shortenPath(path)).toBe(shown);
    expect(shortenPath(path).length).toBeLessThanOrEqual(64);
  });

  it("shows a last folder longer than the room whole", () => {
    expect(shortenPath(`/opt/${"a".repeat(80)}`)).toBe(`/…/${"a".repeat(80)}`);
  });

  it("keeps a tail that starts right after a separator and fits exactly", () => {
    const tail = `${"b".repeat(30)}/${"c".repeat(29)}`;
    expect(shortenPath(`/srv/${"a".repeat(10)}/${tail}`)).toBe(`/…/${tail}`);
  });
});
