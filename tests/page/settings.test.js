// The settings file: saving through the save dialog (and its cancel and
// failure), loading a good file, and refusing bad ones without a change.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { MENU_PNG, chooseImage, reject, useBrowser } from "./harness.js";

const browser = useBrowser();

const SAVED_PATH = "/home/op/Documents/richmenu-config.json";
const LOADED = "設定ファイルを読み込みました。画像ファイルは再選択してください。";

const statusLine = (page) => page.$eval("#actionStatus", (el) => ({
  text: el.textContent, ok: el.classList.contains("ok"), error: el.classList.contains("error"),
}));
const logText = (page) => page.$eval("#logOutput", (el) => el.textContent);

async function setCommonAction(page, box, type, label, value) {
  await page.selectOption(`#actionList select[data-action-type="${box}"]`, type);
  await page.fill(`#actionList input[data-action-label="${box}"]`, label);
  await page.fill(`#actionList input[data-action-value="${box}"]`, value);
}

/** Chooses a settings file and waits for the status line that its load writes. */
async function loadConfig(page, name, text, { bom = false } = {}) {
  await page.$eval("#actionStatus", (el) => { el.textContent = ""; });
  const buffer = Buffer.concat([Buffer.from(bom ? [0xef, 0xbb, 0xbf] : []), Buffer.from(text)]);
  await page.setInputFiles("#loadConfigInput", { name, mimeType: "application/json", buffer });
  await page.waitForFunction(() => document.querySelector("#actionStatus").textContent !== "");
  return statusLine(page);
}

/** What a load may change: lists, chat-bar text, token, the cards and the preview. */
const editorView = (page) => page.evaluate(() => ({
  template: document.querySelector("#templateSelect").value,
  chatBar: document.querySelector("#chatBarTextInput").value,
  token: document.querySelector("#tokenInput").value,
  scope: document.querySelector("#actionScopeSelect").value,
  cards: [...document.querySelectorAll("#actionList .action-card")].map((card) => [
    card.querySelector("h3").textContent,
    card.querySelector("[data-action-type]").value,
    card.querySelector("[data-action-label]").value,
    card.querySelector("[data-action-value]").value,
    card.className,
  ]),
  preview: [...document.querySelectorAll("#templatePreview .preview-box")].map((b) => b.textContent),
}));

describe("saving the settings", () => {
  it("saves template, trimmed chat-bar text, image names and actions, never the token", async () => {
    const { page, calls, close } = await browser.open({ bridge: { save_output_file_dialog: () => SAVED_PATH } });
    await page.fill("#tokenInput", "secret-channel-token");
    await page.fill("#chatBarTextInput", "  お店 ");
    await page.selectOption("#templateSelect", "abc_de");
    await setCommonAction(page, "A", "link", "予約 & <相談>", "https://shop.example/reserve");
    await chooseImage(page, 2, { name: "closed.png", mimeType: "image/png", buffer: MENU_PNG });
    // an override for status 2, edited in its own scope
    await page.selectOption("#actionScopeSelect", "1");
    await page.check('#actionList input[data-action-override="B"]');
    await setCommonAction(page, "B", "phone", "電話", "03-1234-5678");

    await page.click("#saveConfigButton");
    await page.waitForFunction(() => document.querySelector("#logOutput").textContent !== "");

    assert.deepEqual(calls.map((c) => c.name), ["save_output_file_dialog"]);
    const { filename, contents } = calls[0].args;
    assert.equal(filename, "richmenu-config.json");
    assert.ok(!contents.includes("secret-channel-token"));
    const config = JSON.parse(contents);
    assert.equal(contents, JSON.stringify(config, null, 2));
    assert.deepEqual(Object.keys(config), ["template", "chatBarText", "images", "actions", "actionOverrides"]);
    assert.equal(config.template, "abc_de");
    assert.equal(config.chatBarText, "お店");
    assert.deepEqual(config.images, ["", "", "closed.png", "", "", ""]);
    assert.deepEqual(Object.keys(config.actions), ["A", "B", "C", "D", "E", "F"]);
    assert.deepEqual(config.actions.A, { type: "link", label: "予約 & <相談>", value: "https://shop.example/reserve" });
    assert.deepEqual(config.actionOverrides, [{}, { B: { type: "phone", label: "電話", value: "03-1234-5678" } }, {}, {}, {}, {}]);

    assert.equal(await logText(page), `Saved: ${SAVED_PATH}\n`);
    assert.deepEqual(await statusLine(page), { text: `Saved: ${SAVED_PATH}`, ok: true, error: false });
    await close();
  });

  it("an empty chat-bar text is saved as Menu", async () => {
    const { page, calls, close } = await browser.open({ bridge: { save_output_file_dialog: () => SAVED_PATH } });
    await page.fill("#chatBarTextInput", " \u3000 ");
    await page.click("#saveConfigButton");
    await page.waitForFunction(() => document.querySelector("#logOutput").textContent !== "");
    const config = JSON.parse(calls[0].args.contents);
    assert.equal(config.chatBarText, "Menu");
    assert.deepEqual(config.images, ["", "", "", "", "", ""]);
    await close();
  });

  it("a cancelled dialog leaves only the plain cancel notice; a failed save one log line", async () => {
    let answer = () => null;
    const { page, close } = await browser.open({ bridge: { save_output_file_dialog: () => answer() } });
    await page.click("#saveConfigButton");
    await page.waitForFunction(() => document.querySelector("#actionStatus").textContent === "保存をキャンセルしました");
    assert.deepEqual(await statusLine(page), { text: "保存をキャンセルしました", ok: false, error: false });
    assert.equal(await logText(page), "");

    answer = () => reject("保存先がローカルのパスではありません: smb://share/x");
    await page.click("#saveConfigButton");
    await page.waitForFunction(() => document.querySelector("#logOutput").textContent !== "");
    assert.equal(await logText(page), "保存先がローカルのパスではありません: smb://share/x\n");
    assert.equal((await statusLine(page)).text, "保存をキャンセルしました");
    await close();
  });

  it("without the shell downloads the file through the browser", async () => {
    const { page, close } = await browser.open({ bridge: false });
    const [download] = await Promise.all([page.waitForEvent("download"), page.click("#saveConfigButton")]);
    assert.equal(download.suggestedFilename(), "richmenu-config.json");
    const chunks = [];
    for await (const chunk of await download.createReadStream()) chunks.push(chunk);
    const config = JSON.parse(Buffer.concat(chunks).toString("utf8"));
    assert.equal(config.template, "abc_def");
    assert.equal(config.chatBarText, "Menu");
    assert.deepEqual(await statusLine(page), { text: "Saved: richmenu-config.json", ok: true, error: false });
    assert.equal(await logText(page), "");
    await close();
  });
});

describe("loading a settings file", () => {
  it("applies a good file: template, chat-bar text whole, boxes laid over, overrides replaced", async () => {
    const { page, close } = await browser.open({ bridge: {} });
    await page.fill("#tokenInput", "kept-token");
    await setCommonAction(page, "A", "link", "ホーム", "https://shop.example/");
    await chooseImage(page, 0, { name: "open.png", mimeType: "image/png", buffer: MENU_PNG });
    const imageStatus = await page.$eval('#imageList [data-status="0"]', (el) => el.textContent);
    // an earlier error in the status line gives way to the ok style alone
    await loadConfig(page, "broken.json", "{");

    const file = {
      template: "ab_cde",
      chatBarText: "とても長いチャットバーのテキストです",
      images: ["a.png", "", "", "", "", ""],
      actions: { B: { type: "text", label: "営業時間", value: "10時から" } },
      actionOverrides: [{ A: { type: "none", label: "", value: "" } }, {}, {}, {}, {}, {}],
      imageSize: { width: 1, height: 1 },
      somethingElse: true,
    };
    const status = await loadConfig(page, "richmenu-config.json", JSON.stringify(file), { bom: true });
    assert.deepEqual(status, { text: LOADED, ok: true, error: false });

    const view = await editorView(page);
    assert.equal(view.template, "ab_cde");
    assert.equal(view.chatBar, "とても長いチャットバーのテキストです");
    assert.equal(view.token, "kept-token");
    assert.deepEqual(view.cards.map((c) => c.slice(0, 4)), [
      ["A", "link", "ホーム", "https://shop.example/"],
      ["B", "text", "営業時間", "10時から"],
      ["C", "none", "", ""],
      ["D", "none", "", ""],
      ["E", "none", "", ""],
    ]);
    // status 1's override takes A out of its preview
    assert.deepEqual(view.preview, ["A\n設定なし", "B\n営業時間", "C\n設定なし", "D\n設定なし", "E\n設定なし"]);
    assert.equal(await page.$eval('#imageList [data-status="0"]', (el) => el.textContent), imageStatus);

    // a file without overrides removes every override
    const { actionOverrides, ...withoutOverrides } = file;
    void actionOverrides;
    await loadConfig(page, "no-overrides.json", JSON.stringify(withoutOverrides));
    await page.selectOption("#actionScopeSelect", "0");
    const scoped = await editorView(page);
    assert.ok(scoped.cards.every((c) => c[4].includes("is-inherited")), "no status-1 override left");
    assert.equal(scoped.preview[0], "A\nホーム");
    await close();
  });

  // each file also carries changes that must not be applied
  const good = {
    template: "ab_cde",
    chatBarText: "Changed",
    images: ["", "", "", "", "", ""],
    actions: { C: { type: "text", label: "x", value: "y" } },
  };
  const refused = [
    ["not JSON", "{\"template\": ", null],
    ["a JSON number", "42", "設定ファイルが不正です"],
    ["JSON null", "null", "設定ファイルが不正です"],
    ["a JSON array", "[]", "設定ファイルのtemplateが不正です"],
    ["an unknown template", JSON.stringify({ ...good, template: "abc" }), "設定ファイルのtemplateが不正です"],
    ["an inherited template name", JSON.stringify({ ...good, template: "toString" }), "設定ファイルのtemplateが不正です"],
    ["five image names", JSON.stringify({ ...good, images: ["", "", "", "", ""] }), "画像は6枚指定してください"],
    ["overrides set to null", JSON.stringify({ ...good, actionOverrides: null }), "状態別アクション設定は6件指定してください"],
    ["an override that is an array", JSON.stringify({ ...good, actionOverrides: [{}, [], {}, {}, {}, {}] }),
      "状態別アクション設定の形式が不正です"],
    // values that cannot be shown as text, found only while the page is changed
    ["a chat-bar text that is no text", JSON.stringify({ ...good, chatBarText: { toString: 0 } }), "設定ファイルが不正です"],
    ["a box label that is no text",
      JSON.stringify({ ...good, actions: { A: { type: "message", label: { toString: 1 }, value: "x" } } }),
      "設定ファイルが不正です"],
  ];

  it("refuses each bad kind of file in the status line and changes nothing", async () => {
    const { page, close } = await browser.open({ bridge: {} });
    await page.selectOption("#templateSelect", "abc_de");
    await page.fill("#chatBarTextInput", "Shop");
    await setCommonAction(page, "C", "link", "地図", "https://map.example/");
    const before = await editorView(page);
    for (const [what, text, message] of refused) {
      const status = await loadConfig(page, `${what}.json`, text);
      assert.equal(status.error, true, what);
      assert.equal(status.ok, false, what);
      if (message) assert.equal(status.text, message, what);
      else assert.ok(status.text.length > 0, what);
      assert.deepEqual(await editorView(page), before, what);
    }
    // the input keeps showing the last chosen file
    assert.equal(await page.$eval("#loadConfigInput", (el) => el.files[0]?.name), `${refused.at(-1)[0]}.json`);
    await close();
  });
});
