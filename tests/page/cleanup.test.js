// The rich-menu clean-up: listing the channel's menus into rows, and deleting
// the ticked ones after the operator's confirmation, one after another.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { reject, useBrowser } from "./harness.js";

const browser = useBrowser();

const MENUS = [
  { richMenuId: "richmenu-aaa", name: 'Open <b>"A&B"</b>', size: { width: 2500, height: 1686 } },
  { richMenuId: "richmenu-<b>&\"x\"", name: "closed" },
  { richMenuId: "richmenu-ccc" },
];

const rows = (page) => page.$$eval("#menuList .menu-item", (items) => items.map((item) => ({
  value: item.querySelector("input[type=checkbox]").value,
  checked: item.querySelector("input[type=checkbox]").checked,
  name: item.querySelector("strong").textContent,
  text: item.querySelector("span").textContent,
  markup: item.querySelectorAll("b").length,
})));
const logLines = (page) => page.$eval("#logOutput", (el) => el.textContent.split("\n").slice(0, -1));
const waitForLog = (page, line) => page.waitForFunction(
  (text) => document.querySelector("#logOutput").textContent.includes(`${text}\n`), line);

async function listMenus(page) {
  await page.click("#loadMenusButton");
  await page.waitForFunction(() => document.querySelector("#menuList").textContent !== "Loading...");
}

/** Opens the page with a scripted LINE channel that holds `menus`. */
async function openChannel({ failDelete } = {}) {
  const channel = { menus: [...MENUS] };
  const opened = await browser.open({
    bridge: {
      list_rich_menus: () => ({ richmenus: channel.menus }),
      delete_rich_menu: ({ richMenuId }) => {
        if (richMenuId === failDelete) reject(`LINE API error 404: {"message":"Not found"}`);
        channel.menus = channel.menus.filter((m) => m.richMenuId !== richMenuId);
        return null;
      },
    },
  });
  return { ...opened, channel };
}

describe("listing", () => {
  it("draws one row per menu with the name and ID as typed", async () => {
    const { page, calls, close } = await openChannel();
    await page.fill("#tokenInput", "  token-1 ");
    await listMenus(page);
    assert.deepEqual(await rows(page), [
      { value: "richmenu-aaa", checked: false, name: 'Open <b>"A&B"</b>', text: 'Open <b>"A&B"</b>richmenu-aaa', markup: 0 },
      { value: 'richmenu-<b>&"x"', checked: false, name: "closed", text: 'closedrichmenu-<b>&"x"', markup: 0 },
      { value: "richmenu-ccc", checked: false, name: "", text: "richmenu-ccc", markup: 0 },
    ]);
    assert.deepEqual(calls.map((c) => c.args), [{ token: "token-1" }]);
    assert.equal((await logLines(page)).length, 0, "a listing writes no log line");
    await close();
  });

  it("drops the rows before it checks the token, and keeps Loading... after a failure", async () => {
    const { page, close } = await openChannel();
    await page.fill("#tokenInput", "token-1");
    await listMenus(page);
    await page.check("#menuList input >> nth=0");
    await page.fill("#tokenInput", " ");
    await page.click("#loadMenusButton");
    await waitForLog(page, "チャネルアクセストークンを入力してください");
    assert.equal(await page.$eval("#menuList", (el) => el.textContent), "Loading...");
    await close();
  });
});

const QUESTION_3 = "3件のリッチメニューを削除します。よろしいですか？";
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** The page's question as the operator sees it, or null while none is open. */
const question = (page) => page.$eval("#deleteConfirmDialog", (dialog) => dialog.open ? {
  modal: dialog.matches(":modal"),
  name: dialog.getAttribute("aria-labelledby") && document.getElementById(dialog.getAttribute("aria-labelledby")).textContent,
  buttons: [...dialog.querySelectorAll("button")].map((b) => b.textContent),
  focused: document.activeElement.textContent,
} : null);

/** Answers the open question with the button of that label, or with the Escape key. */
async function answer(page, way) {
  if (way === "Escape") await page.keyboard.press("Escape");
  else await page.getByRole("dialog").getByRole("button", { name: way, exact: true }).click();
  assert.equal(await question(page), null, `${way} closes the question`);
}

describe("deleting", () => {
  it("asks in the page's own dialog, deletes in list order only after OK with the token of the moment, lists again", async () => {
    const { page, calls, errors, close } = await openChannel();
    await page.fill("#tokenInput", "old-token");
    await listMenus(page);
    for (const i of [0, 1, 2]) await page.check(`#menuList input >> nth=${i}`);
    await page.fill("#tokenInput", "new-token");
    await page.click("#deleteMenusButton");

    assert.deepEqual(await question(page), {
      modal: true, name: QUESTION_3, buttons: ["OK", "キャンセル"], focused: "キャンセル",
    });
    // A deletion that did not wait for the answer would have logged and called
    // in the click's own task; a call reaches this process in under 10 ms.
    await pause(100);
    assert.deepEqual(calls.map((c) => c.name), ["list_rich_menus"], "nothing is deleted before the answer");
    assert.deepEqual(await logLines(page), []);

    await answer(page, "OK");
    await waitForLog(page, "Delete done.");
    assert.deepEqual(await logLines(page), [
      "Deleting richmenu-aaa...",
      'Deleting richmenu-<b>&"x"...',
      "Deleting richmenu-ccc...",
      "Delete done.",
    ]);
    assert.deepEqual(calls.slice(1).map((c) => [c.name, c.args.token, c.args.richMenuId ?? ""]), [
      ["delete_rich_menu", "new-token", "richmenu-aaa"],
      ["delete_rich_menu", "new-token", 'richmenu-<b>&"x"'],
      ["delete_rich_menu", "new-token", "richmenu-ccc"],
      ["list_rich_menus", "new-token", ""],
    ]);
    assert.deepEqual(calls[1].args, { token: "new-token", richMenuId: "richmenu-aaa", rich_menu_id: "richmenu-aaa" });
    assert.deepEqual(await rows(page), []);
    assert.equal(await page.$eval("#menuList", (el) => el.textContent), "");
    assert.deepEqual(errors, []);
    await close();
  });

  it("looks like the page's help dialogs", async () => {
    const { page, close } = await openChannel();
    await page.fill("#tokenInput", "token-1");
    await listMenus(page);
    await page.check("#menuList input >> nth=0");
    await page.click("#deleteMenusButton");
    const look = (selector) => page.$eval(selector, (dialog) => {
      const box = getComputedStyle(dialog);
      return {
        border: box.border, radius: box.borderRadius, padding: box.padding, background: box.backgroundColor,
        backdrop: getComputedStyle(dialog, "::backdrop").backgroundColor,
      };
    });
    assert.deepEqual(await look("#deleteConfirmDialog"), await look("#troubleHelpDialog"));
    const layout = await page.$eval("#deleteConfirmDialog form", (form) => {
      const style = getComputedStyle(form);
      const [ok, cancel] = form.querySelectorAll("button");
      return {
        padding: style.padding, gap: style.gap, display: style.display,
        okLooksLikeDelete: getComputedStyle(ok).backgroundColor === getComputedStyle(document.querySelector("#deleteMenusButton")).backgroundColor,
        buttonsRight: Math.round(form.getBoundingClientRect().right - cancel.getBoundingClientRect().right),
      };
    });
    assert.deepEqual(layout, { padding: "16px", gap: "12px", display: "grid", okLooksLikeDelete: true, buttonsRight: 16 });
    await answer(page, "キャンセル");
    await close();
  });

  it("Cancel and Escape delete nothing, write nothing and keep the ticks, also after an earlier OK", async () => {
    const { page, names, errors, close } = await openChannel();
    await page.fill("#tokenInput", "token-1");
    await listMenus(page);
    // an earlier OK must not answer a later question
    await page.check("#menuList input >> nth=2");
    await page.click("#deleteMenusButton");
    await answer(page, "OK");
    await waitForLog(page, "Delete done.");
    const logBefore = await logLines(page);
    const callsBefore = names();

    await page.check("#menuList input >> nth=1");
    for (const way of ["Escape", "キャンセル"]) {
      await page.click("#deleteMenusButton");
      assert.equal((await question(page))?.name, "1件のリッチメニューを削除します。よろしいですか？");
      await answer(page, way);
      // A deletion the answer started would have logged and called at the
      // question's close; a call reaches this process in under 10 ms.
      await pause(100);
      assert.deepEqual(names(), callsBefore, way);
      assert.deepEqual(await logLines(page), logBefore, way);
      assert.deepEqual((await rows(page)).map((r) => r.checked), [false, true], way);
    }
    assert.deepEqual(errors, []);
    await close();
  });

  it("with nothing ticked it asks nothing and says what to do", async () => {
    const { page, names, errors, close } = await openChannel();
    await page.fill("#tokenInput", "token-1");
    await listMenus(page);
    await page.click("#deleteMenusButton");
    await waitForLog(page, "削除するリッチメニューを選択してください");
    assert.equal(await question(page), null);
    assert.deepEqual(names(), ["list_rich_menus"]);
    assert.deepEqual(errors, []);
    await close();
  });

  it("stops at a failure on the second of three deletes and leaves the rows as they were", async () => {
    const { page, names, channel, close } = await openChannel({ failDelete: 'richmenu-<b>&"x"' });
    await page.fill("#tokenInput", "token-1");
    await listMenus(page);
    for (const i of [0, 1, 2]) await page.check(`#menuList input >> nth=${i}`);
    const before = await rows(page);
    await page.click("#deleteMenusButton");
    await answer(page, "OK");
    await waitForLog(page, 'LINE API error 404: {"message":"Not found"}');

    assert.deepEqual(await logLines(page), [
      "Deleting richmenu-aaa...",
      'Deleting richmenu-<b>&"x"...',
      'LINE API error 404: {"message":"Not found"}',
    ]);
    assert.deepEqual(names(), ["list_rich_menus", "delete_rich_menu", "delete_rich_menu"]);
    assert.deepEqual(channel.menus.map((m) => m.richMenuId), ['richmenu-<b>&"x"', "richmenu-ccc"]);
    assert.deepEqual(await rows(page), before);
    await close();
  });
});
