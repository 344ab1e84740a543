import { test } from "node:test";
import assert from "node:assert/strict";
import { buildLineAction, resolveActionsForMenu, emptyActions, emptyActionOverrides } from "../../src/core.js";

const action = (type, label, value) => ({ type, label, value });

test("buildLineAction gives nothing for no action", () => {
  const cases = [undefined, null, {}, action("none", "予約", "https://x"), action("", "a", "b"), "link", 5];
  for (const entry of cases) assert.equal(buildLineAction("A", entry), undefined, JSON.stringify(entry));
});

test("buildLineAction builds message and uri actions with their keys in order", () => {
  const longText = `  ${"あ".repeat(400)}\u3000`;
  const cases = [
    [action("text", "挨拶", longText), { type: "message", label: "挨拶", text: "あ".repeat(400) }],
    [action("link", "", " https://example.com "), { type: "uri", label: "B", uri: "https://example.com" }],
    [action("coupon", "クーポン", "HTTPS://Shop.example/C"), { type: "uri", label: "クーポン", uri: "HTTPS://Shop.example/C" }],
    [action("shopCard", "\u3000", "line://card"), { type: "uri", label: "B", uri: "line://card" }],
    [action("link", "電話", "TEL:03-1234-5678"), { type: "uri", label: "電話", uri: "tel:0312345678" }],
    [action("phone", "電話", "tel:(03) 1234-5678"), { type: "uri", label: "電話", uri: "tel:0312345678" }],
    [action("mystery", "x", "https://a"), { type: "uri", label: "x", uri: "https://a" }],
    [action("toString", "x", "https://a"), { type: "uri", label: "x", uri: "https://a" }],
    [{ value: "https://a", type: "link" }, { type: "uri", label: "B", uri: "https://a" }],
  ];
  for (const [entry, expected] of cases) {
    // string comparison also checks the key order
    assert.equal(JSON.stringify(buildLineAction("B", entry)), JSON.stringify(expected), JSON.stringify(entry));
  }
});

test("buildLineAction refuses empty and malformed values, empty value first", () => {
  const cases = [
    [action("text", "a", " \u3000 "), "C: テキストを入力してください"],
    [action("text", "a", undefined), "C: テキストを入力してください"],
    [action("phone", "a", ""), "C: 電話番号を入力してください"],
    [action("phone", "a", "03+12"), "C: 電話番号を入力してください"],
    [action("link", "a", "\u3000"), "C: URLまたは電話番号を入力してください"],
    [action("coupon", "a", ""), "C: URLまたは電話番号を入力してください"],
    [action("mystery", "a", ""), "C: URLまたは電話番号を入力してください"],
    [action("shopCard", "a", "shop.example"), "C: URLは http / https / line / tel で始めてください"],
    [action("link", "a", "tel:"), /^C: 電話番号は tel:\d{10} の形式で入力してください$/],
  ];
  for (const [entry, message] of cases) {
    assert.throws(() => buildLineAction("C", entry), { message }, JSON.stringify(entry));
  }
});

test("empty actions and overrides are new on every call", () => {
  const a = emptyActions();
  assert.equal(
    JSON.stringify(a),
    JSON.stringify(Object.fromEntries(["A", "B", "C", "D", "E", "F"].map((l) => [l, action("none", "", "")]))),
  );
  a.A.type = "link";
  assert.equal(emptyActions().A.type, "none");
  assert.notEqual(emptyActions().B, emptyActions().B);

  const overrides = emptyActionOverrides();
  assert.deepEqual(overrides, [{}, {}, {}, {}, {}, {}]);
  overrides[0].A = action("link", "", "");
  assert.notEqual(overrides[1], overrides[0]);
  assert.deepEqual(emptyActionOverrides()[0], {});
});

test("resolveActionsForMenu layers common actions and one status's override", () => {
  const common = { ...emptyActions(), A: action("link", "予約", "https://a"), B: action("text", "挨拶", "こんにちは") };
  const cases = [
    ["no arguments", undefined, undefined, { A: "none", B: "none" }],
    ["null arguments", null, null, { A: "none", B: "none" }],
    ["common only", common, undefined, { A: common.A, B: common.B }],
    ["partial common", { C: action("phone", "", "0312") }, {}, { A: "none", C: action("phone", "", "0312") }],
    ["override only", undefined, { D: action("text", "t", "v") }, { A: "none", D: action("text", "t", "v") }],
    ["override none removes the common box", common, { A: action("none", "", "") }, { A: "none", B: common.B }],
    // fields are never merged: an empty override label does not take the common one
    ["override replaces whole", common, { A: action("link", "", "https://b") }, { A: action("link", "", "https://b"), B: common.B }],
    ["override without label field", common, { A: { type: "link", value: "https://c" } }, { A: { type: "link", value: "https://c" }, B: common.B }],
    ["non-object entries read as empty", { A: null, B: "text", C: 3, D: [] }, { E: null }, { A: "none", B: "none", C: "none", D: "none", E: "none" }],
  ];
  for (const [name, commonActions, overrides, expected] of cases) {
    const resolved = resolveActionsForMenu(commonActions, overrides);
    assert.deepEqual(Object.keys(resolved), ["A", "B", "C", "D", "E", "F"], name);
    for (const letter of Object.keys(resolved)) {
      const want = expected[letter] ?? "none";
      assert.deepEqual(resolved[letter], want === "none" ? action("none", "", "") : want, `${name}: ${letter}`);
    }
  }
});

test("resolveActionsForMenu returns objects of its own", () => {
  const common = { A: action("link", "予約", "https://a") };
  const override = { B: action("text", "t", "v") };
  const resolved = resolveActionsForMenu(common, override);
  resolved.A.label = "changed";
  resolved.B.value = "changed";
  resolved.C.type = "link";
  assert.equal(common.A.label, "予約");
  assert.equal(override.B.value, "v");
  assert.equal(resolveActionsForMenu(common, override).C.type, "none");
});
