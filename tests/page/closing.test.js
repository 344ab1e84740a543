// The page's side of closing the window: the shell's close request
// (backend/shell/scripts/close_request.js, run here as the shell runs it) is
// let through at once when nothing is under way, and becomes the page's own
// question while a registration run or a full test is; OK on a registration
// first leaves the IDs created so far in the run's failure file.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { chooseAllImages, deferred, reject, useBrowser } from "./harness.js";

const browser = useBrowser();

const closeRequestScript = await readFile(new URL("../../backend/shell/scripts/close_request.js", import.meta.url), "utf8");
const OUTPUT_FOLDER = "/home/operator/Documents/MirelvaLineTool";
const REGISTRATION_QUESTION = "リッチメニューを登録中です。中止してウィンドウを閉じますか？作成済みのIDは失敗ファイルに保存します。";
const FULL_TEST_QUESTION = "フル疎通テストの実行中です。中止してウィンドウを閉じますか？テスト用リッチメニューがLINE上に残る場合があります。";

/** Sends the shell's close request; gives a probe of its answer: true, false, or "pending". */
async function requestClose(page) {
  await page.evaluate((script) => {
    window.closeAnswer = "pending";
    new Function(`${script}\nreturn askPageToClose();`)().then((value) => (window.closeAnswer = value));
  }, closeRequestScript);
  return () => page.evaluate(() => window.closeAnswer);
}

const question = (page) => page.$eval("#closeConfirmDialog", (dialog) => dialog.open ? {
  modal: dialog.matches(":modal"),
  name: document.getElementById(dialog.getAttribute("aria-labelledby")).textContent,
  buttons: [...dialog.querySelectorAll("button")].map((b) => b.textContent),
  focused: document.activeElement.textContent,
} : null);

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** A registration held at its third create, after two menus exist. */
async function holdRegistration({ writeOutputFile = ({ filename }) => `${OUTPUT_FOLDER}/${filename}` } = {}) {
  const third = deferred();
  let created = 0;
  const opened = await browser.open({
    bridge: {
      create_rich_menu: () => (++created === 3 ? third.promise : `rm-${created}`),
      upload_rich_menu_image: null,
      write_output_file: writeOutputFile,
    },
  });
  const { page } = opened;
  await chooseAllImages(page);
  await page.selectOption('[data-action-type="A"]', "text");
  await page.fill('[data-action-value="A"]', "こんにちは");
  await page.fill("#tokenInput", "tok-1");
  await page.click("#validateButton");
  await page.waitForFunction(() => !document.getElementById("registerButton").disabled);
  await page.click("#registerButton");
  await page.waitForFunction(() => /Creating mirelva-\d{14}-3\.\.\.\n$/.test(document.getElementById("logOutput").textContent));
  return { ...opened, third };
}

describe("a close request", () => {
  it("closes at once when nothing is under way", async () => {
    const { page, errors } = await browser.open({ bridge: {} });
    const answer = await requestClose(page);
    assert.equal(await answer(), true);
    assert.equal(await question(page), null);
    assert.deepEqual(errors, []);
  });

  it("asks during a registration run; Cancel keeps everything, OK saves the IDs created so far first", async () => {
    const { page, calls, errors } = await holdRegistration();
    const logBefore = await page.textContent("#logOutput");

    for (const cancel of [(p) => p.keyboard.press("Escape"), (p) => p.getByRole("button", { name: "キャンセル" }).click()]) {
      const answer = await requestClose(page);
      assert.deepEqual(await question(page), {
        modal: true, name: REGISTRATION_QUESTION, buttons: ["OK", "キャンセル"], focused: "キャンセル",
      });
      // a page that did not wait for the operator would have answered in the close request's own task
      await pause(100);
      assert.equal(await answer(), "pending", "nothing closes before the operator's answer");
      await cancel(page);
      await page.waitForFunction(() => window.closeAnswer !== "pending");
      assert.equal(await answer(), false);
      assert.equal(await question(page), null);
    }
    assert.equal(await page.textContent("#logOutput"), logBefore, "the run's log goes on as it was");
    assert.deepEqual(calls.filter((c) => c.name === "write_output_file"), []);

    const answer = await requestClose(page);
    await page.getByRole("dialog").getByRole("button", { name: "OK", exact: true }).click();
    await page.waitForFunction(() => window.closeAnswer !== "pending");
    assert.equal(await answer(), true);
    const timestamp = calls.find((c) => c.name === "create_rich_menu").args.body.name.slice("mirelva-".length, -2);
    const written = calls.filter((c) => c.name === "write_output_file").map((c) => c.args);
    assert.deepEqual(written.map((w) => w.filename), [`richmenu-ids-FAILED-${timestamp}.json`]);
    assert.deepEqual(
      JSON.parse(written[0].contents).map((r) => [r.number, r.richMenuId, r.uploadStatus]),
      [[1, "rm-1", "ready"], [2, "rm-2", "ready"]],
    );
    assert.deepEqual(errors, []);
  });

  it("keeps the window when the IDs created so far cannot be saved", async () => {
    const { page, errors } = await holdRegistration({ writeOutputFile: () => reject("Read-only file system (os error 30)") });
    const answer = await requestClose(page);
    await page.getByRole("dialog").getByRole("button", { name: "OK", exact: true }).click();
    await page.waitForFunction(() => window.closeAnswer !== "pending");
    assert.equal(await answer(), false);
    assert.match(await page.textContent("#logOutput"),
      /richmenu-ids-FAILED-\d{14}\.jsonを保存できませんでした: Read-only file system \(os error 30\)\n$/);
    assert.deepEqual(await page.$eval("#actionStatus", (el) => [el.textContent, el.classList.contains("error")]), [
      "リッチメニューIDを保存できませんでした。「③richMenuIdを書き出し」で保存してください。", true,
    ]);
    // the operator is told to export them, so the export is open to that, mid-run too
    assert.equal(await page.isDisabled("#downloadIdsButton"), false);
    assert.deepEqual(errors, []);
  });

  it("asks during a full test, saying that its menu may stay on LINE; OK writes nothing", async () => {
    const create = deferred();
    const { page, calls } = await browser.open({ bridge: { create_rich_menu: () => create.promise, upload_rich_menu_image: null, delete_rich_menu: null } });
    await page.fill("#tokenInput", "tok-1");
    await page.click("#envCheckDetails > summary");
    await page.click("#fullSmokeTestButton");
    await page.waitForFunction(() => /Creating mirelva-env-test-/.test(document.getElementById("envCheckOutput").textContent));

    const answer = await requestClose(page);
    assert.equal((await question(page))?.name, FULL_TEST_QUESTION);
    await page.getByRole("dialog").getByRole("button", { name: "OK", exact: true }).click();
    await page.waitForFunction(() => window.closeAnswer !== "pending");
    assert.equal(await answer(), true);
    assert.deepEqual(calls.map((c) => c.name), ["create_rich_menu"]);

    // once the test has ended, a close goes through at once
    create.resolve("richmenu-test");
    await page.waitForFunction(() => document.getElementById("envCheckOutput").textContent.includes("チェック項目クリア"));
    assert.equal(await (await requestClose(page))(), true);
  });
});
