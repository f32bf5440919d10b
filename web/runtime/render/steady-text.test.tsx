// @vitest-environment happy-dom
import { options, render } from "preact";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { keepEqualTextUntouched } from "./steady-text";

type Value = string | number | null;

function Row({ a, b }: { a: Value; b: Value }) {
  return (
    <p>
      <b>{a}</b>
      <span>LABEL{b}</span>
    </p>
  );
}

// Renders `first`, then `next`, and answers the page's text and the text
// writes the second render made.
function rerender(first: { a: Value; b: Value }, next: { a: Value; b: Value }) {
  const root = document.createElement("div");
  document.body.appendChild(root);
  render(<Row {...first} />, root);
  const writes: string[] = [];
  const watch = new MutationObserver((records) => {
    for (const r of records) writes.push(`${r.type}:${r.type === "characterData" ? (r.target as Text).data : ""}`);
  });
  watch.observe(root, { subtree: true, characterData: true, childList: true });
  render(<Row {...next} />, root);
  const seen = watch.takeRecords();
  for (const r of seen) writes.push(`${r.type}:${r.type === "characterData" ? (r.target as Text).data : ""}`);
  watch.disconnect();
  return { text: root.textContent, writes };
}

beforeAll(() => keepEqualTextUntouched());
afterEach(() => {
  document.body.innerHTML = "";
});

describe("text children across renders", () => {
  it.each([
    ["a zero", { a: 0, b: "" }],
    ["an empty text", { a: "", b: "" }],
    ["a number", { a: 42, b: " · PINNED" }],
    ["a text", { a: "—", b: "x" }],
  ])("leave the node alone when %s renders again equal", (_, values) => {
    const { text, writes } = rerender(values, { ...values });
    expect(writes).toEqual([]);
    expect(text).toBe(`${values.a}LABEL${values.b}`);
  });

  it.each([
    [{ a: 0, b: "" }, { a: 1, b: " · PINNED" }, "1LABEL · PINNED"],
    [{ a: 3, b: "x" }, { a: 0, b: "" }, "0LABEL"],
    [{ a: "", b: "" }, { a: "7", b: "" }, "7LABEL"],
    [{ a: 5, b: "" }, { a: "5", b: "" }, "5LABEL"],
  ])("still write a changed value (%o to %o)", (first, next, shown) => {
    const { text } = rerender(first, next);
    expect(text).toBe(shown);
  });

  it("keeps an empty text empty and a number as its digits in the page", () => {
    const root = document.createElement("div");
    render(
      <i>
        {""}
        {0}
        {""}
        {12.5}
      </i>,
      root,
    );
    expect(root.innerHTML).toBe("<i>012.5</i>");
    expect([...root.firstChild!.childNodes].map((n) => (n as Text).data)).toEqual(["", "0", "", "12.5"]);
  });

  it("installs once however often a page asks", () => {
    const installed = options.vnode;
    keepEqualTextUntouched();
    expect(options.vnode).toBe(installed);
  });
});
