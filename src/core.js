// The rich-menu model: image limits, box layouts, action types, and the rules
// that turn the operator's box actions into the body the LINE Messaging API
// takes. Touches neither the document nor the backend; every function is
// synchronous and returns new objects.

function deepFreeze(value) {
  for (const inner of Object.values(value)) {
    if (inner !== null && typeof inner === "object") deepFreeze(inner);
  }
  return Object.freeze(value);
}

export const RICH_MENU_SIZE = deepFreeze({ width: 2500, height: 1686 });

export const MAX_IMAGE_BYTES = 1024 * 1024;

const bounds = (x, y, width, height) => ({ x, y, width, height });

// Both rows are 843 high; a row of three is 833 + 834 + 833 wide, a row of two 1250 + 1250.
export const templates = deepFreeze({
  abc_def: {
    label: "ABC / DEF",
    boxes: {
      A: bounds(0, 0, 833, 843),
      B: bounds(833, 0, 834, 843),
      C: bounds(1667, 0, 833, 843),
      D: bounds(0, 843, 833, 843),
      E: bounds(833, 843, 834, 843),
      F: bounds(1667, 843, 833, 843),
    },
  },
  abc_de: {
    label: "ABC / DE",
    boxes: {
      A: bounds(0, 0, 833, 843),
      B: bounds(833, 0, 834, 843),
      C: bounds(1667, 0, 833, 843),
      D: bounds(0, 843, 1250, 843),
      E: bounds(1250, 843, 1250, 843),
    },
  },
  ab_cde: {
    label: "AB / CDE",
    boxes: {
      A: bounds(0, 0, 1250, 843),
      B: bounds(1250, 0, 1250, 843),
      C: bounds(0, 843, 833, 843),
      D: bounds(833, 843, 834, 843),
      E: bounds(1667, 843, 833, 843),
    },
  },
});

export const actionTypes = deepFreeze({
  none: { label: "設定なし" },
  link: { label: "リンク(URL)" },
  phone: { label: "電話番号" },
  coupon: { label: "クーポン" },
  text: { label: "テキスト" },
  shopCard: { label: "ショップカード" },
});

const BOX_LETTERS = ["A", "B", "C", "D", "E", "F"];
const STATUS_COUNT = 6;
const MAX_LABEL_UNITS = 20;
const URI_SCHEMES = ["http", "https", "line", "tel"];
const EXAMPLE_PHONE_DIGITS = "0312345678";

// A plain lookup such as templates[key] would also find "toString" or
// "constructor"; only the table's own keys name a template.
function findTemplate(key) {
  return typeof key === "string" && Object.hasOwn(templates, key) ? templates[key] : undefined;
}

function isPlainObject(value) {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

function textOf(value) {
  return value ? String(value) : "";
}

function fail(message) {
  throw new Error(message);
}

function emptyAction() {
  return { type: "none", label: "", value: "" };
}

export function emptyActions() {
  return Object.fromEntries(BOX_LETTERS.map((letter) => [letter, emptyAction()]));
}

export function emptyActionOverrides() {
  return Array.from({ length: STATUS_COUNT }, () => ({}));
}

// Per letter the last layer holding it wins whole; fields are never merged.
// An entry that is no action object (possible through a loaded settings
// file) reads as an empty action, so callers can always read its fields.
export function resolveActionsForMenu(commonActions, overrides) {
  const resolved = emptyActions();
  for (const layer of [commonActions, overrides]) {
    if (!isPlainObject(layer)) continue;
    for (const letter of BOX_LETTERS) {
      if (!Object.hasOwn(layer, letter)) continue;
      const entry = layer[letter];
      resolved[letter] = isPlainObject(entry) ? { ...entry } : emptyAction();
    }
  }
  return resolved;
}

export function normalizeLabel(label, fallback) {
  const trimmed = textOf(label).trim();
  const text = trimmed === "" ? textOf(fallback) : trimmed;
  if (text.length <= MAX_LABEL_UNITS) return text;
  // Never leave the first half of a surrogate pair behind at the cut.
  const lastUnit = text.charCodeAt(MAX_LABEL_UNITS - 1);
  const splitsPair = lastUnit >= 0xd800 && lastUnit <= 0xdbff;
  return text.slice(0, splitsPair ? MAX_LABEL_UNITS - 1 : MAX_LABEL_UNITS);
}

function digitsAndPlusSigns(text) {
  return text.replace(/[^0-9+]/g, "");
}

export function normalizeUriValue(rawValue) {
  const trimmed = textOf(rawValue).trim();
  if (/^tel:/i.test(trimmed)) return "tel:" + digitsAndPlusSigns(trimmed.slice(4));
  return trimmed;
}

export function validateUriValue(box, rawValue) {
  const value = normalizeUriValue(rawValue);
  const colon = value.indexOf(":");
  const scheme = (colon === -1 ? value : value.slice(0, colon)).toLowerCase();
  if (!URI_SCHEMES.includes(scheme)) {
    fail(`${box}: URLは http / https / line / tel で始めてください`);
  }
  if (scheme === "tel" && !/^tel:\+?[0-9]+$/.test(value)) {
    fail(`${box}: 電話番号は tel:${EXAMPLE_PHONE_DIGITS} の形式で入力してください`);
  }
  return value;
}

export function normalizePhoneValue(box, rawValue) {
  const number = digitsAndPlusSigns(textOf(rawValue).trim());
  if (!/^\+?[0-9]+$/.test(number)) fail(`${box}: 電話番号を入力してください`);
  return "tel:" + number;
}

export function buildLineAction(box, action) {
  const type = action?.type || "none";
  const value = textOf(action?.value).trim();
  const label = normalizeLabel(action?.label, box);
  if (type === "none") return undefined;
  if (type === "text") {
    if (value === "") fail(`${box}: テキストを入力してください`);
    return { type: "message", label, text: value };
  }
  if (type === "phone") {
    return { type: "uri", label, uri: normalizePhoneValue(box, value) };
  }
  // link, coupon, shopCard and any type the table does not list
  if (value === "") fail(`${box}: URLまたは電話番号を入力してください`);
  return { type: "uri", label, uri: validateUriValue(box, value) };
}

export function createRichMenuBody({ templateKey, actions, name, chatBarText = "Menu" } = {}) {
  const template = findTemplate(templateKey);
  if (!template) fail("テンプレートを選択してください");
  const areas = [];
  for (const [letter, area] of Object.entries(template.boxes)) {
    const action = buildLineAction(letter, actions?.[letter]);
    if (action) areas.push({ bounds: { ...area }, action });
  }
  if (areas.length === 0) fail("少なくとも1つのボックスにアクションを設定してください");
  return {
    size: { ...RICH_MENU_SIZE },
    selected: true,
    name,
    chatBarText,
    areas,
  };
}

export function inferMimeFromName(name) {
  const lower = textOf(name).toLowerCase();
  if (lower.endsWith(".jpg") || lower.endsWith(".jpeg")) return "image/jpeg";
  if (lower.endsWith(".png")) return "image/png";
  return "";
}

export function createDefaultConfig() {
  return {
    template: "abc_def",
    chatBarText: "Menu",
    imageSize: { ...RICH_MENU_SIZE },
    maxImageBytes: MAX_IMAGE_BYTES,
    images: Array.from({ length: STATUS_COUNT }, () => ""),
    actions: emptyActions(),
    actionOverrides: emptyActionOverrides(),
  };
}

export function validateConfig(config) {
  if (config === null || typeof config !== "object") fail("設定ファイルが不正です");
  if (!findTemplate(config.template)) fail("設定ファイルのtemplateが不正です");
  const { images, actionOverrides } = config;
  if (!Array.isArray(images) || images.length !== STATUS_COUNT) fail("画像は6枚指定してください");
  if (actionOverrides !== undefined) {
    if (!Array.isArray(actionOverrides) || actionOverrides.length !== STATUS_COUNT) {
      fail("状態別アクション設定は6件指定してください");
    }
    // index by index: a hole in the array is no override object either
    for (let i = 0; i < STATUS_COUNT; i += 1) {
      if (!isPlainObject(actionOverrides[i])) fail("状態別アクション設定の形式が不正です");
    }
  }
  return true;
}
