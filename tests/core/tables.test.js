import { test } from "node:test";
import assert from "node:assert/strict";
import { RICH_MENU_SIZE, MAX_IMAGE_BYTES, templates, actionTypes, inferMimeFromName } from "../../src/core.js";

const LETTERS = ["A", "B", "C", "D", "E", "F"];

test("image limits", () => {
  assert.equal(JSON.stringify(RICH_MENU_SIZE), '{"width":2500,"height":1686}');
  assert.equal(MAX_IMAGE_BYTES, 1048576);
});

test("templates are listed in order with their labels and boxes", () => {
  assert.deepEqual(
    Object.entries(templates).map(([key, t]) => [key, t.label, Object.keys(t.boxes).join("")]),
    [
      ["abc_def", "ABC / DEF", "ABCDEF"],
      ["abc_de", "ABC / DE", "ABCDE"],
      ["ab_cde", "AB / CDE", "ABCDE"],
    ],
  );
});

const overlaps = (a, b) =>
  a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

for (const [key, { boxes }] of Object.entries(templates)) {
  test(`${key}: boxes tile the whole image in reading order`, () => {
    const list = Object.values(boxes);
    let covered = 0;
    for (const b of list) {
      assert.deepEqual(Object.keys(b), ["x", "y", "width", "height"]);
      assert.ok(Object.values(b).every(Number.isInteger));
      assert.equal(b.height, 843);
      assert.ok(b.x >= 0 && b.y >= 0, key);
      assert.ok(b.x + b.width <= RICH_MENU_SIZE.width && b.y + b.height <= RICH_MENU_SIZE.height);
      covered += b.width * b.height;
    }
    for (let i = 0; i < list.length; i += 1) {
      for (let j = i + 1; j < list.length; j += 1) {
        assert.ok(!overlaps(list[i], list[j]), `${key}: boxes ${i} and ${j} overlap`);
      }
      // letters run left to right, top row first
      if (i > 0) {
        const [prev, cur] = [list[i - 1], list[i]];
        assert.ok(cur.y > prev.y || (cur.y === prev.y && cur.x > prev.x), `${key}: box ${LETTERS[i]}`);
      }
    }
    assert.equal(covered, RICH_MENU_SIZE.width * RICH_MENU_SIZE.height);
    // a row of three has the wider box in the middle
    for (const row of [0, 843]) {
      const widths = list.filter((b) => b.y === row).map((b) => b.width);
      assert.deepEqual(widths, widths.length === 3 ? [833, 834, 833] : [1250, 1250]);
    }
  });
}

test("templates cannot be changed by a caller", () => {
  assert.throws(() => {
    templates.abc_def.boxes.A.width = 1;
  }, TypeError);
  assert.equal(templates.abc_def.boxes.A.width, 833);
});

test("action types in list order with their labels", () => {
  assert.deepEqual(
    Object.entries(actionTypes).map(([key, { label }]) => [key, label]),
    [
      ["none", "設定なし"],
      ["link", "リンク(URL)"],
      ["phone", "電話番号"],
      ["coupon", "クーポン"],
      ["text", "テキスト"],
      ["shopCard", "ショップカード"],
    ],
  );
});

test("inferMimeFromName", () => {
  const cases = [
    ["menu.jpg", "image/jpeg"],
    ["MENU.JPEG", "image/jpeg"],
    ["a.b.Png", "image/png"],
    ["menu.png.txt", ""],
    ["menu.gif", ""],
    ["png", ""],
    ["", ""],
    [undefined, ""],
    [null, ""],
  ];
  for (const [name, mime] of cases) assert.equal(inferMimeFromName(name), mime, String(name));
});
