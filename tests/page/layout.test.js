// The page's first view, its layout at the window's size and under 760 px, the
// help picture and the two help dialogs, in headless Chromium.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { useBrowser } from "./harness.js";

const browser = useBrowser();

describe("first view", () => {
  it("shows the fixed texts, lists and states of the document", async () => {
    const { page, errors, close } = await browser.open();
    const view = await page.evaluate(() => {
      const text = (selector) => document.querySelector(selector).textContent.trim();
      const options = (selector) => [...document.querySelectorAll(`${selector} option`)].map((o) => [o.value, o.text]);
      return {
        lang: document.documentElement.lang,
        title: document.title,
        heading: text("h1"),
        eyebrow: text(".eyebrow"),
        status: text("#actionStatus"),
        panels: [...document.querySelectorAll("main h2, main summary")].map((h) => h.textContent.trim()),
        buttons: [...document.querySelectorAll("main button")].map((b) => [b.id || b.textContent.trim(), b.disabled]),
        guideSteps: [...document.querySelectorAll(".guide ol li")].map((li) => li.textContent),
        previewOptions: options("#previewImageSelect"),
        scopeOptions: options("#actionScopeSelect"),
        openDetails: document.querySelectorAll("details[open]").length,
        openDialogs: document.querySelectorAll("dialog[open]").length,
        badgeHidden: document.querySelector("#envCheckClearStatus").hidden,
        badgeDisplay: getComputedStyle(document.querySelector("#envCheckClearStatus")).display,
        logs: [text("#logOutput"), text("#envCheckOutput")],
        menuList: text("#menuList"),
        fileInput: [document.querySelector("#loadConfigInput").accept,
          getComputedStyle(document.querySelector("#loadConfigInput")).display],
        chatBar: [document.querySelector("#chatBarTextInput").value, document.querySelector("#chatBarTextInput").maxLength],
        token: [document.querySelector("#tokenInput").value, document.querySelector("#tokenInput").getAttribute("autocomplete"),
          document.querySelector("#tokenInput").spellcheck],
      };
    });
    assert.equal(view.lang, "ja");
    assert.equal(view.title, "ミレルヴァ LINE設定ツール");
    assert.equal(view.heading, "ミレルヴァ LINE設定ツール");
    assert.equal(view.eyebrow, "Mirelva");
    assert.equal(view.status, "自動保存先: ドキュメント/MirelvaLineTool");
    assert.deepEqual(view.panels, [
      "このツールの概要", "Messaging APIの準備手順", "0. 環境チェック結果", "1. LINE設定",
      "2. テンプレートタイプ選択", "3. A-F アクション", "4. ステータス画像6枚選択", "5. 登録",
      "登録JSONの使い方", "6. 古いリッチメニュー削除",
    ]);
    const disabled = view.buttons.filter(([, off]) => off).map(([id]) => id);
    assert.deepEqual(disabled, ["registerButton", "downloadIdsButton", "downloadBodiesButton"]);
    for (const id of ["envCheckButton", "overviewHelpButton", "fullSmokeTestButton", "validateButton",
      "troubleHelpButton", "loadMenusButton", "deleteMenusButton", "saveConfigButton"]) {
      assert.ok(view.buttons.some(([b, off]) => b === id && !off), id);
    }
    assert.deepEqual(view.guideSteps, [
      "LINE Official Account Managerで対象アカウントを開く",
      "設定からMessaging APIを有効化する",
      "プロバイダーを選ぶ",
      "LINE Developersで作成されたMessaging APIチャネルを開く",
      "Messaging API設定でチャネルアクセストークンを発行する",
      "このアプリに貼り付けて登録する",
    ]);
    assert.deepEqual(view.previewOptions, [0, 1, 2, 3, 4, 5].map((i) => [`${i}`, `ステータス${i + 1}`]));
    assert.deepEqual(view.scopeOptions, [["common", "全6種類共通"],
      ...[0, 1, 2, 3, 4, 5].map((i) => [`${i}`, `ステータス${i + 1}だけ`])]);
    assert.equal(view.openDetails, 0);
    assert.equal(view.openDialogs, 0);
    assert.deepEqual([view.badgeHidden, view.badgeDisplay], [true, "none"]);
    assert.deepEqual(view.logs, ["", ""]);
    assert.equal(view.menuList, "");
    assert.deepEqual(view.fileInput, ["application/json,.json", "none"]);
    assert.deepEqual(view.chatBar, ["Menu", 14]);
    assert.deepEqual(view.token, ["", "off", false]);
    assert.deepEqual(errors, []);
    await close();
  });

  it("cuts the chat-bar text at 14 characters as it is typed", async () => {
    const { page, close } = await browser.open();
    const input = page.locator("#chatBarTextInput");
    await input.fill("");
    await input.pressSequentially("ミレルヴァ本店のメニューです長いテキスト");
    assert.equal(await input.inputValue(), "ミレルヴァ本店のメニューです");
    await close();
  });
});

describe("layout", () => {
  const boxes = (page, selectors) => page.evaluate((list) => list.map((s) => {
    const r = document.querySelector(s).getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width };
  }), selectors);

  it("puts the two setting panels side by side in the window and stacks them under 760 px", async () => {
    const wide = await browser.open();
    const [tokenPanel, templatePanel] = await boxes(wide.page, [".grid > .panel:first-child", ".grid > .panel:last-child"]);
    assert.equal(tokenPanel.top, templatePanel.top);
    assert.ok(tokenPanel.right <= templatePanel.left, "side by side without overlap");
    assert.ok(Math.abs(tokenPanel.width - templatePanel.width) < 1, "equal columns");
    await wide.close();

    const narrow = await browser.open({ viewport: { width: 700, height: 820 } });
    const [first, second, arrow] = await boxes(narrow.page,
      [".grid > .panel:first-child", ".grid > .panel:last-child", ".flow-arrow"]);
    assert.equal(first.left, second.left);
    assert.ok(first.bottom <= second.top, "stacked");
    const arrowTurn = await narrow.page.$eval(".flow-arrow", (el) => getComputedStyle(el).transform);
    assert.notEqual(arrowTurn, "none", "the arrows point down");
    assert.ok(arrow.left > 0);
    await narrow.close();
  });

  it("keeps the bottom bar at the bottom edge of the window while the page scrolls", async () => {
    const { page, close } = await browser.open();
    for (const y of [0, 400]) {
      await page.evaluate((top) => window.scrollTo(0, top), y);
      const [bar] = await boxes(page, [".bottom-actions"]);
      assert.equal(Math.round(bar.bottom), 820, `scrolled to ${y}`);
    }
    await close();
  });
});

describe("help picture", () => {
  it("is a 1024 x 1536 PNG of 8-bit RGB without alpha", async () => {
    const png = await readFile(new URL("../../src/assets/tool-overview.png", import.meta.url));
    assert.equal(png.subarray(1, 4).toString("latin1"), "PNG");
    assert.equal(png.subarray(12, 16).toString("latin1"), "IHDR");
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [1024, 1536]);
    assert.deepEqual([png[24], png[25]], [8, 2], "bit depth 8, colour type RGB");
  });
});

describe("help dialogs", () => {
  const isOpen = (page, id) => page.$eval(`#${id}`, (d) => d.open);

  it("opens the overview modal at the top of the picture and closes it only from outside or its button", async () => {
    const { page, close } = await browser.open();
    await page.click("#overviewHelpButton");
    assert.ok(await page.$eval("#overviewHelpDialog", (d) => d.matches(":modal")));
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute("aria-label")), "概要を閉じる");
    const picture = await page.$eval(".overview-image", (img) => img.decode().then(() => [img.naturalWidth, img.naturalHeight]));
    assert.deepEqual(picture, [1024, 1536]);

    // the picture scrolls inside its region; the head bar stays in view
    const region = page.locator(".overview-image-scroll");
    await region.evaluate((el) => { el.scrollTop = 600; });
    assert.ok(await region.evaluate((el) => el.scrollTop) > 0);
    await page.click("#overviewHelpTitle");
    await page.click(".overview-image");
    assert.equal(await isOpen(page, "overviewHelpDialog"), true, "clicks inside keep it open");

    await page.mouse.click(5, 5);
    assert.equal(await isOpen(page, "overviewHelpDialog"), false, "a backdrop click closes it");

    await page.click("#overviewHelpButton");
    assert.equal(await region.evaluate((el) => el.scrollTop), 0, "reopens at the top");
    await page.keyboard.press("Escape");
    assert.equal(await isOpen(page, "overviewHelpDialog"), false);

    await page.click("#overviewHelpButton");
    await page.click("#overviewHelpDialog form button");
    assert.equal(await isOpen(page, "overviewHelpDialog"), false);
    await close();
  });

  it("keeps the bodies help open on a backdrop click and closes it by its button or Escape", async () => {
    const { page, close } = await browser.open();
    for (const closeBy of ["button", "Escape"]) {
      await page.click("#troubleHelpButton");
      assert.ok(await page.$eval("#troubleHelpDialog", (d) => d.matches(":modal")));
      await page.mouse.click(5, 5);
      assert.equal(await isOpen(page, "troubleHelpDialog"), true, "a backdrop click leaves it open");
      if (closeBy === "button") await page.click("#troubleHelpDialog button");
      else await page.keyboard.press("Escape");
      assert.equal(await isOpen(page, "troubleHelpDialog"), false, closeBy);
    }
    await close();
  });
});
