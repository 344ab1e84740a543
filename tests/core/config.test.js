import { test } from "node:test";
import assert from "node:assert/strict";
import { createDefaultConfig, validateConfig } from "../../src/core.js";

test("default settings: seven keys in order, new on every call", () => {
  const none = { type: "none", label: "", value: "" };
  const expected = {
    template: "abc_def",
    chatBarText: "Menu",
    imageSize: { width: 2500, height: 1686 },
    maxImageBytes: 1048576,
    images: ["", "", "", "", "", ""],
    actions: { A: none, B: none, C: none, D: none, E: none, F: none },
    actionOverrides: [{}, {}, {}, {}, {}, {}],
  };
  const first = createDefaultConfig();
  assert.equal(JSON.stringify(first), JSON.stringify(expected));

  first.imageSize.width = 1;
  first.images[0] = "a.png";
  first.actions.A.type = "link";
  first.actionOverrides[0].A = none;
  assert.equal(JSON.stringify(createDefaultConfig()), JSON.stringify(expected));
});

const valid = () => ({
  template: "ab_cde",
  chatBarText: "Menu",
  images: ["1.png", "", "", "", "", ""],
  actions: { B: { type: "link", label: "", value: "https://a" } },
  actionOverrides: [{}, {}, { A: { type: "none", label: "", value: "" } }, {}, {}, {}],
});

test("validateConfig accepts settings files the page can apply", () => {
  const withoutOverrides = valid();
  delete withoutOverrides.actionOverrides;
  const cases = [
    ["saved settings", valid()],
    ["default settings", createDefaultConfig()],
    ["without overrides", withoutOverrides],
    ["images of any kind", { ...valid(), images: [1, null, {}, [], true, "x"] }],
    ["unchecked and further keys", { ...valid(), chatBarText: 5, actions: null, imageSize: "big", extra: 1 }],
  ];
  for (const [name, config] of cases) assert.equal(validateConfig(config), true, name);
});

test("validateConfig refuses in its order", () => {
  const NOT_SETTINGS = "設定ファイルが不正です";
  const TEMPLATE = "設定ファイルのtemplateが不正です";
  const IMAGES = "画像は6枚指定してください";
  const OVERRIDE_COUNT = "状態別アクション設定は6件指定してください";
  const OVERRIDE_FORM = "状態別アクション設定の形式が不正です";
  const overridesWith = (entry) => [{}, {}, {}, {}, {}, entry];
  const cases = [
    ["JSON text", '"abc_def"', NOT_SETTINGS],
    ["JSON number", "1", NOT_SETTINGS],
    ["JSON boolean", "true", NOT_SETTINGS],
    ["JSON null", "null", NOT_SETTINGS],
    ["JSON array", '["abc_def"]', TEMPLATE],
    ["template missing", { ...valid(), template: undefined }, TEMPLATE],
    ["template empty", { ...valid(), template: "" }, TEMPLATE],
    ["template unknown", { ...valid(), template: "abc_ef" }, TEMPLATE],
    ["template inherited name", { ...valid(), template: "constructor" }, TEMPLATE],
    ["template toString", { ...valid(), template: "toString" }, TEMPLATE],
    ["template in an array", { ...valid(), template: ["abc_def"] }, TEMPLATE],
    ["template before images", { template: "x" }, TEMPLATE],
    ["images missing", { ...valid(), images: undefined }, IMAGES],
    ["five images", { ...valid(), images: ["", "", "", "", ""] }, IMAGES],
    ["seven images", { ...valid(), images: Array(7).fill("") }, IMAGES],
    ["images as an object", { ...valid(), images: { length: 6 } }, IMAGES],
    ["images before overrides", { ...valid(), images: [], actionOverrides: null }, IMAGES],
    ["overrides null", { ...valid(), actionOverrides: null }, OVERRIDE_COUNT],
    ["overrides as an object", { ...valid(), actionOverrides: {} }, OVERRIDE_COUNT],
    ["five overrides", { ...valid(), actionOverrides: [{}, {}, {}, {}, {}] }, OVERRIDE_COUNT],
    ["count before form", { ...valid(), actionOverrides: [null, null, null, null, null, null, null] }, OVERRIDE_COUNT],
    ["override null", { ...valid(), actionOverrides: overridesWith(null) }, OVERRIDE_FORM],
    ["override array", { ...valid(), actionOverrides: overridesWith([]) }, OVERRIDE_FORM],
    ["override text", { ...valid(), actionOverrides: overridesWith("A") }, OVERRIDE_FORM],
    ["override number", { ...valid(), actionOverrides: overridesWith(0) }, OVERRIDE_FORM],
    ["override holes", { ...valid(), actionOverrides: new Array(6) }, OVERRIDE_FORM],
  ];
  for (const [name, input, message] of cases) {
    const config = typeof input === "string" ? JSON.parse(input) : input;
    assert.throws(() => validateConfig(config), { name: "Error", message }, name);
  }
});
