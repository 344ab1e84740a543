import { test } from "node:test";
import assert from "node:assert/strict";
import { createRichMenuBody, resolveActionsForMenu, emptyActions, emptyActionOverrides, templates } from "../../src/core.js";

const action = (type, label, value) => ({ type, label, value });
const TEMPLATE_MESSAGE = "テンプレートを選択してください";
const NO_AREA_MESSAGE = "少なくとも1つのボックスにアクションを設定してください";

test("a body holds its keys in order, one area per set box in box order", () => {
  const actions = {
    ...emptyActions(),
    E: action("phone", " 電話 ", "03-1234-5678"),
    A: action("link", "", "https://example.com/menu"),
  };
  const body = createRichMenuBody({ templateKey: "abc_de", actions, name: "menu-1", chatBarText: "メニュー" });
  const expected = {
    size: { width: 2500, height: 1686 },
    selected: true,
    name: "menu-1",
    chatBarText: "メニュー",
    areas: [
      {
        bounds: { x: 0, y: 0, width: 833, height: 843 },
        action: { type: "uri", label: "A", uri: "https://example.com/menu" },
      },
      {
        bounds: { x: 1250, y: 843, width: 1250, height: 843 },
        action: { type: "uri", label: "電話", uri: "tel:0312345678" },
      },
    ],
  };
  // the bodies file is written from this object as it is: key order matters
  assert.equal(JSON.stringify(body), JSON.stringify(expected));
});

test("chat-bar text defaults only when absent; name and chat-bar text are unchecked", () => {
  const actions = { A: action("text", "", "hi") };
  const cases = [
    [{}, undefined, "Menu"],
    [{ chatBarText: undefined }, undefined, "Menu"],
    [{ chatBarText: "" }, undefined, ""],
    [{ chatBarText: "とても長いチャットバーのテキストです", name: "x".repeat(400) }, "x".repeat(400), "とても長いチャットバーのテキストです"],
  ];
  for (const [extra, name, chatBarText] of cases) {
    const body = createRichMenuBody({ templateKey: "abc_def", actions, ...extra });
    assert.equal(body.name, name);
    assert.equal(body.chatBarText, chatBarText);
  }
});

test("the template is checked before any box, by the table's own keys only", () => {
  const broken = { A: action("link", "", "not a url") };
  for (const templateKey of ["", undefined, null, "ABC_DEF", "abc-def", "toString", "constructor", "__proto__", "hasOwnProperty", ["abc_def"]]) {
    assert.throws(() => createRichMenuBody({ templateKey, actions: broken, name: "n" }), { message: TEMPLATE_MESSAGE }, String(templateKey));
  }
});

test("the first failing box in letter order is the failure", () => {
  const actions = {
    C: action("text", "", ""),
    A: action("link", "", "example.com"),
    B: action("text", "ok", "fine"),
  };
  assert.throws(() => createRichMenuBody({ templateKey: "abc_def", actions, name: "n" }), {
    message: "A: URLは http / https / line / tel で始めてください",
  });
});

test("a box the template lacks is ignored even when invalid", () => {
  const actions = { A: action("text", "", "hi"), F: action("link", "", "") };
  for (const templateKey of ["abc_de", "ab_cde"]) {
    const body = createRichMenuBody({ templateKey, actions, name: "n" });
    assert.deepEqual(body.areas.map((a) => a.action.label), ["A"]);
  }
  assert.throws(() => createRichMenuBody({ templateKey: "abc_def", actions, name: "n" }), {
    message: "F: URLまたは電話番号を入力してください",
  });
});

test("a body without any area is refused", () => {
  for (const actions of [undefined, null, {}, emptyActions(), { F: action("text", "", "only F") }]) {
    assert.throws(() => createRichMenuBody({ templateKey: "ab_cde", actions, name: "n" }), { message: NO_AREA_MESSAGE });
  }
});

test("a per-status override of none removes the common box from that status only", () => {
  const common = { ...emptyActions(), A: action("link", "予約", "https://a"), B: action("text", "", "hi") };
  const overrides = emptyActionOverrides();
  overrides[2] = { A: action("none", "", "") };
  const areaLabels = overrides.map((override, i) =>
    createRichMenuBody({ templateKey: "abc_def", actions: resolveActionsForMenu(common, override), name: `m${i + 1}` })
      .areas.map((a) => a.action.label)
      .join(""),
  );
  assert.deepEqual(areaLabels, ["予約B", "予約B", "B", "予約B", "予約B", "予約B"]);
});

test("a returned body shares nothing with the tables or another body", () => {
  const args = { templateKey: "abc_def", actions: { B: action("text", "", "hi") }, name: "n" };
  const first = createRichMenuBody(args);
  first.size.width = 1;
  first.areas[0].bounds.x = 1;
  first.areas[0].action.text = "changed";
  const second = createRichMenuBody(args);
  assert.equal(second.size.width, 2500);
  assert.deepEqual(second.areas[0].bounds, templates.abc_def.boxes.B);
  assert.equal(second.areas[0].action.text, "hi");
  assert.equal(args.actions.B.value, "hi");
});
