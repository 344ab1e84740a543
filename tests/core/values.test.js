import { test } from "node:test";
import assert from "node:assert/strict";
import { normalizeLabel, normalizeUriValue, validateUriValue, normalizePhoneValue } from "../../src/core.js";

const SCHEME_MESSAGE = "A: URLは http / https / line / tel で始めてください";
const TEL_FORM_MESSAGE = /^A: 電話番号は tel:\d{10} の形式で入力してください$/;
const PHONE_MESSAGE = "A: 電話番号を入力してください";

test("normalizeLabel trims, falls back and cuts to 20 UTF-16 units", () => {
  const twentyFive = "abcdefghijklmnopqrstuvwxy";
  const astral = "😀";
  const cases = [
    ["empty", "", "A"],
    ["missing", undefined, "A"],
    ["null", null, "A"],
    ["zero counts as no label", 0, "A"],
    ["false counts as no label", false, "A"],
    ["blanks only", " \t\n ", "A"],
    ["ideographic and no-break spaces only", "\u3000\u00a0\u3000", "A"],
    ["BOM and line separators only", "\ufeff\u2028\u2029\r\v\f", "A"],
    ["inner blanks kept", "\u3000予約 する\u00a0", "予約 する"],
    ["number", 12345, "12345"],
    ["25 characters", twentyFive, twentyFive.slice(0, 20)],
    ["trimmed before the cut", `\u3000${twentyFive}`, twentyFive.slice(0, 20)],
    ["20 characters whole", twentyFive.slice(0, 20), twentyFive.slice(0, 20)],
    ["12 astral characters", astral.repeat(12), astral.repeat(10)],
    ["cut never splits a surrogate pair", `x${astral.repeat(12)}`, `x${astral.repeat(9)}`],
  ];
  for (const [name, label, expected] of cases) {
    assert.equal(normalizeLabel(label, "A"), expected, name);
  }
  assert.equal(normalizeLabel("  ", " B "), " B ", "the fallback is not trimmed");
});

test("normalizeUriValue", () => {
  const cases = [
    ["  https://example.com/A?b=C  ", "https://example.com/A?b=C"],
    ["\u3000line://ti/p/@shop\u00a0", "line://ti/p/@shop"],
    ["TEL:03-1234-5678", "tel:0312345678"],
    ["Tel: +81 (3) 1234-5678", "tel:+81312345678"],
    ["tel:０３１２", "tel:"],
    ["tel:", "tel:"],
    ["telephone:0312", "telephone:0312"],
    ["example.com", "example.com"],
    [null, ""],
    [0, ""],
  ];
  for (const [raw, expected] of cases) assert.equal(normalizeUriValue(raw), expected, String(raw));
});

test("validateUriValue passes the four schemes", () => {
  const cases = [
    ["https://example.com", "https://example.com"],
    ["HTTPS://Example.com/Path", "HTTPS://Example.com/Path"],
    ["Http://x", "Http://x"],
    ["line://ti/p/@shop", "line://ti/p/@shop"],
    ["https", "https"],
    [" TEL:03-1234-5678 ", "tel:0312345678"],
    ["tel:+81 3 1234 5678", "tel:+81312345678"],
  ];
  for (const [raw, expected] of cases) assert.equal(validateUriValue("A", raw), expected, raw);
});

test("validateUriValue refuses other schemes and bad telephone forms", () => {
  const cases = [
    ["example.com", SCHEME_MESSAGE],
    ["www.example.com/path:8080", SCHEME_MESSAGE],
    ["ftp://example.com", SCHEME_MESSAGE],
    ["javascript:alert(1)", SCHEME_MESSAGE],
    ["mailto:a@example.com", SCHEME_MESSAGE],
    ["httpss://example.com", SCHEME_MESSAGE],
    ["", SCHEME_MESSAGE],
    ["tel", TEL_FORM_MESSAGE],
    ["TEL", TEL_FORM_MESSAGE],
    ["tel:", TEL_FORM_MESSAGE],
    ["tel:++81", TEL_FORM_MESSAGE],
    ["tel:03+1234", TEL_FORM_MESSAGE],
    ["tel:+", TEL_FORM_MESSAGE],
    ["tel:０３１２３４", TEL_FORM_MESSAGE],
  ];
  for (const [raw, message] of cases) {
    assert.throws(() => validateUriValue("A", raw), { name: "Error", message }, raw);
  }
});

test("normalizePhoneValue keeps digits and one leading plus", () => {
  const cases = [
    ["03-1234-5678", "tel:0312345678"],
    ["(03) 1234 5678", "tel:0312345678"],
    ["\u3000+81 3-1234-5678\u3000", "tel:+81312345678"],
    ["tel:03-1234-5678", "tel:0312345678"],
    ["TEL:+81312345678", "tel:+81312345678"],
    [310, "tel:310"],
  ];
  for (const [raw, expected] of cases) assert.equal(normalizePhoneValue("A", raw), expected, String(raw));
});

test("normalizePhoneValue refuses what is no telephone number", () => {
  const cases = ["", "   ", null, undefined, "03+1234", "++81312", "+81+3", "+", "abc", "０３１２３４５６７８"];
  for (const raw of cases) {
    assert.throws(() => normalizePhoneValue("A", raw), { name: "Error", message: PHONE_MESSAGE }, String(raw));
  }
  assert.throws(() => normalizePhoneValue("E", "-"), { message: "E: 電話番号を入力してください" });
});
