// The page's side of closing the window: the shell's close request
// (backend/shell/scripts/close_request.js, run here as the shell runs it) is
// let through at once when nothing is under way and every created ID stands in
// a file. Otherwise the page asks: during a registration run a confirmed close
// waits for the call in flight and leaves every ID in the run's failure file;
// IDs that no file holds are never dropped without the operator's explicit say.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { chooseAllImages, deferred, reject, useBrowser } from "./harness.js";
import {
  NOT_SAVED_STATUS, PRECHECK_OK, REGISTRATION_QUESTION, STOPPED_UNSAVED_WARNING, STOPPED_WARNING, WAITING, notSavedLine, unsavedNotice,
  unsavedQuestion,
} from "./registration-texts.js";

const browser = useBrowser();

const closeRequestScript = await readFile(new URL("../../backend/shell/scripts/close_request.js", import.meta.url), "utf8");
const OUTPUT_FOLDER = "/home/operator/Documents/MirelvaLineTool";
const FULL_TEST_QUESTION = "フル疎通テストの実行中です。中止してウィンドウを閉じますか？テスト用リッチメニューがLINE上に残る場合があります。";
const FOLDER_TAKEN = "File exists (os error 17)";
const RUN_ENDED_QUESTION = "リッチメニューの登録は終了しました。ウィンドウを閉じますか？";

/**
 * Sends the shell's close request. Gives its answer as it stands (true, false,
 * null for a close without the page's consent, or "pending"); `.settled()`
 * waits for it to come.
 */
async function requestClose(page) {
  const slot = await page.evaluate((script) => {
    window.closeAnswers ??= [];
    const slot = window.closeAnswers.push("pending") - 1;
    new Function(`${script}\nreturn askPageToClose();`)().then((value) => (window.closeAnswers[slot] = value));
    return slot;
  }, closeRequestScript);
  const answer = () => page.evaluate((i) => window.closeAnswers[i], slot);
  answer.settled = async () => {
    await page.waitForFunction((i) => window.closeAnswers[i] !== "pending", slot);
    return answer();
  };
  return answer;
}

/** The open one of the page's modal dialogs: its text, its buttons and where the focus is. */
const openDialog = (page) => page.evaluate(() => {
  const dialog = document.querySelector("dialog[open]");
  return dialog ? {
    id: dialog.id,
    modal: dialog.matches(":modal"),
    name: document.getElementById(dialog.getAttribute("aria-labelledby")).textContent,
    buttons: [...dialog.querySelectorAll("button")].map((b) => b.textContent),
    focused: dialog.contains(document.activeElement) ? document.activeElement.textContent : null,
  } : null;
});

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const writes = (calls) => calls.filter((c) => c.name === "write_output_file").map((c) => c.args);
const recordsOf = (write) => JSON.parse(write.contents).map((r) => [r.number, r.richMenuId, r.uploadStatus]);
const logLines = async (page) => (await page.textContent("#logOutput")).split("\n").slice(0, -1);
const statusLine = (page) => page.$eval("#actionStatus", (el) => [el.textContent, el.classList.contains("error")]);

/**
 * The operator's page with a backend whose creates answer "rm-1", "rm-2", ...;
 * the create numbered `hold` waits for the test, the one numbered `fail`
 * fails. `writable` says whether a file can be written into the output folder now;
 * `saveAs` gives the save dialog's answer for a file name.
 */
async function openRegistration({ hold = 0, fail = 0, writable = () => true, saveAs = (filename) => `/home/operator/Desktop/${filename}` } = {}) {
  const held = deferred();
  let created = 0;
  const create = () => {
    created += 1;
    if (created === fail) reject("LINE API error 500: boom");
    return created === hold ? held.promise : `rm-${created}`;
  };
  const opened = await browser.open({
    bridge: {
      create_rich_menu: create,
      upload_rich_menu_image: null,
      write_output_file: ({ filename }) => (writable() ? `${OUTPUT_FOLDER}/${filename}` : reject(FOLDER_TAKEN)),
      save_output_file_dialog: ({ filename }) => saveAs(filename),
    },
  });
  const { page } = opened;
  await chooseAllImages(page);
  await page.selectOption('[data-action-type="A"]', "text");
  await page.fill('[data-action-value="A"]', "こんにちは");
  await page.fill("#tokenInput", "tok-1");
  const register = async () => {
    await page.click("#validateButton");
    await page.waitForFunction(() => !document.getElementById("registerButton").disabled);
    await page.click("#registerButton");
  };
  await register();
  if (hold) {
    await page.waitForFunction(
      (n) => new RegExp(`Creating mirelva-\\d{14}-${n}\\.\\.\\.\\n$`).test(document.getElementById("logOutput").textContent),
      hold,
    );
  }
  const timestamp = async () => (await page.textContent("#logOutput")).match(/Creating mirelva-(\d{14})-1/)[1];
  return { ...opened, held, register, timestamp };
}

/** A complete run whose dated ID file could not be written: six IDs stand only in the page. */
async function unsavedCompleteRun(options = {}) {
  let writable = false;
  const opened = await openRegistration({ ...options, writable: () => writable });
  await opened.page.waitForSelector("#unsavedIdsDialog[open]");
  return { ...opened, makeWritable: () => (writable = true) };
}

describe("a close request", () => {
  it("closes at once when nothing is under way", async () => {
    const { page, errors } = await browser.open({ bridge: {} });
    const answer = await requestClose(page);
    assert.equal(await answer.settled(), true);
    assert.equal(await openDialog(page), null);
    assert.deepEqual(errors, []);
  });

  it("asks during a registration run; Cancel keeps everything; after OK the call in flight is waited for and recorded", async () => {
    const { page, calls, errors, held, timestamp } = await openRegistration({ hold: 3 });
    const logBefore = await page.textContent("#logOutput");

    for (const cancel of [(p) => p.keyboard.press("Escape"), (p) => p.getByRole("button", { name: "キャンセル" }).click()]) {
      const answer = await requestClose(page);
      assert.deepEqual(await openDialog(page), {
        id: "closeConfirmDialog", modal: true, name: REGISTRATION_QUESTION, buttons: ["OK", "キャンセル"], focused: "キャンセル",
      });
      // a second close while the question is open changes nothing
      const second = await requestClose(page);
      assert.equal(await second.settled(), false);
      assert.equal(await answer(), "pending", "nothing closes before the operator's answer");
      assert.equal((await openDialog(page))?.id, "closeConfirmDialog");
      await cancel(page);
      assert.equal(await answer.settled(), false);
      assert.equal(await openDialog(page), null);
    }
    assert.equal(await page.textContent("#logOutput"), logBefore, "the run's log goes on as it was");
    assert.deepEqual(writes(calls), []);

    const answer = await requestClose(page);
    // a close made while the question is open does not cut short the wait that OK starts
    assert.equal(await (await requestClose(page)).settled(), false);
    await page.getByRole("dialog").getByRole("button", { name: "OK", exact: true }).click();
    // the question's close event, and with it the wait, comes after the click
    await page.waitForSelector("#closeWaitDialog[open]");
    assert.equal((await openDialog(page))?.name, WAITING, "the page says what it waits for");
    // a page that did not wait would have answered once it had written the
    // failure file, one bridge call of a few milliseconds
    await pause(200);
    assert.equal(await answer(), "pending", "the window waits for the create in flight");
    assert.deepEqual(writes(calls), []);

    held.resolve("rm-3");
    assert.equal(await answer.settled(), true);
    const ts = await timestamp();
    assert.deepEqual(writes(calls).map((w) => w.filename), [`richmenu-ids-FAILED-${ts}.json`]);
    assert.deepEqual(recordsOf(writes(calls)[0]), [[1, "rm-1", "ready"], [2, "rm-2", "ready"], [3, "rm-3", "created"]]);
    assert.equal(calls.filter((c) => c.name === "upload_rich_menu_image").length, 2, "no call starts after OK");
    const lines = await logLines(page);
    assert.deepEqual(lines.slice(-5), [
      WAITING,
      "Created id: rm-3",
      `途中まで作成されたIDを保存しました: ${OUTPUT_FOLDER}/richmenu-ids-FAILED-${ts}.json`,
      STOPPED_WARNING,
      "ウィンドウを閉じるため、登録を中止しました。",
    ]);
    assert.deepEqual(errors, []);
  });

  it("ends the wait at a second close: what is known goes into the failure file and the window closes", async () => {
    const { page, calls, timestamp } = await openRegistration({ hold: 3 });
    const answer = await requestClose(page);
    await page.getByRole("dialog").getByRole("button", { name: "OK", exact: true }).click();
    await page.waitForSelector("#closeWaitDialog[open]");
    // Escape does not take the waiting notice away
    await page.keyboard.press("Escape");
    assert.equal((await openDialog(page))?.id, "closeWaitDialog");

    const second = await requestClose(page);
    assert.equal(await answer.settled(), true);
    assert.equal(await second(), false, "the first request's answer closes the window");
    assert.deepEqual(writes(calls).map((w) => w.filename), [`richmenu-ids-FAILED-${await timestamp()}.json`]);
    assert.deepEqual(recordsOf(writes(calls)[0]), [[1, "rm-1", "ready"], [2, "rm-2", "ready"]]);
  });

  const waitEnds = [
    { way: "the create in flight is answered", end: async ({ held }) => held.resolve("rm-3") },
    {
      way: "a second close",
      end: async ({ page, held }) => {
        assert.equal(await (await requestClose(page)).settled(), false);
        held.resolve("rm-3");
      },
    },
  ];
  for (const w of waitEnds) {
    it(`keeps the window when the failure file cannot be written after OK, reports that once and offers the ID export; the wait ended by ${w.way}`, async () => {
      const opened = await openRegistration({ hold: 3, writable: () => false });
      const { page, calls, timestamp } = opened;
      const answer = await requestClose(page);
      await page.getByRole("dialog").getByRole("button", { name: "OK", exact: true }).click();
      await page.waitForSelector("#closeWaitDialog[open]");
      await w.end(opened);
      assert.equal(await answer.settled(), false);
      // the run has ended: its own stop did not try the failure file a second time
      await page.waitForFunction(() => !document.getElementById("validateButton").disabled);
      const failed = `richmenu-ids-FAILED-${await timestamp()}.json`;
      const lines = await logLines(page);
      assert.equal(lines.filter((l) => l === notSavedLine(failed, FOLDER_TAKEN)).length, 1, lines.join("\n"));
      assert.equal(writes(calls).length, 1);
      assert.equal(lines.at(-1), STOPPED_UNSAVED_WARNING);
      assert.deepEqual(await statusLine(page), [NOT_SAVED_STATUS, true]);
      assert.deepEqual(await openDialog(page), {
        id: "unsavedIdsDialog", modal: true, name: unsavedNotice(3), buttons: ["richMenuIdを書き出す", "閉じる"], focused: "richMenuIdを書き出す",
      });

      // the notice's action is the ID export; once that is done a close goes through at once
      await page.getByRole("button", { name: "richMenuIdを書き出す" }).click();
      await page.waitForFunction(() => document.getElementById("actionStatus").textContent.startsWith("Saved: "));
      const exported = calls.filter((c) => c.name === "save_output_file_dialog").map((c) => c.args);
      assert.deepEqual(exported.map((e) => e.filename), ["richmenu-ids.json"]);
      assert.deepEqual(recordsOf(exported[0]).map((r) => r[1]), ["rm-1", "rm-2", "rm-3"]);
      assert.equal(await (await requestClose(page)).settled(), true);
    });
  }

  const endsUnderQuestion = [
    { ends: "with every ID in a file", writable: true, question: RUN_ENDED_QUESTION, closes: true },
    { ends: "with IDs that no file holds", writable: false, question: unsavedQuestion(6), closes: false },
  ];
  for (const c of endsUnderQuestion) {
    it(`rewrites the run question when the run ends under it ${c.ends}; OK does what it then says`, async () => {
      const { page, calls, held } = await openRegistration({ hold: 3, writable: () => c.writable });
      const answer = await requestClose(page);
      assert.equal((await openDialog(page))?.name, REGISTRATION_QUESTION);
      held.resolve("rm-3");
      await page.waitForFunction(() => !document.getElementById("validateButton").disabled);
      assert.equal((await openDialog(page))?.name, c.question);
      await page.getByRole("dialog").getByRole("button", { name: "OK", exact: true }).click();
      assert.equal(await answer.settled(), c.closes);
      const filenames = writes(calls).map((w) => w.filename.replace(/\d{14}/, "T"));
      assert.deepEqual(filenames, c.writable
        ? ["richmenu-ids-T.json", "richmenu-ids-latest.json"]
        : ["richmenu-ids-T.json", "richmenu-ids-FAILED-T.json"]);
      if (!c.closes) assert.equal((await openDialog(page))?.name, unsavedNotice(6));
    });
  }

  it("asks during a full test, saying that its menu may stay on LINE; OK writes nothing", async () => {
    const create = deferred();
    const { page, calls } = await browser.open({ bridge: { create_rich_menu: () => create.promise, upload_rich_menu_image: null, delete_rich_menu: null } });
    await page.fill("#tokenInput", "tok-1");
    await page.click("#envCheckDetails > summary");
    await page.click("#fullSmokeTestButton");
    await page.waitForFunction(() => /Creating mirelva-env-test-/.test(document.getElementById("envCheckOutput").textContent));

    const answer = await requestClose(page);
    assert.equal((await openDialog(page))?.name, FULL_TEST_QUESTION);
    await page.getByRole("dialog").getByRole("button", { name: "OK", exact: true }).click();
    assert.equal(await answer.settled(), true);
    assert.deepEqual(calls.map((c) => c.name), ["create_rich_menu"]);

    // once the test has ended, a close goes through at once
    create.resolve("richmenu-test");
    await page.waitForFunction(() => document.getElementById("envCheckOutput").textContent.includes("チェック項目クリア"));
    assert.equal(await (await requestClose(page)).settled(), true);
  });
});

describe("IDs that no file holds", () => {
  it("are shown at the end of the run that could not save them, with the ID export as the action", async () => {
    const { page, calls } = await unsavedCompleteRun();
    const failed = writes(calls)[0].filename;
    assert.deepEqual((await logLines(page)).slice(-2), ["Created 6: rm-6", notSavedLine(failed, FOLDER_TAKEN)]);
    assert.deepEqual(await statusLine(page), [NOT_SAVED_STATUS, true]);
    assert.deepEqual(await openDialog(page), {
      id: "unsavedIdsDialog", modal: true, name: unsavedNotice(6), buttons: ["richMenuIdを書き出す", "閉じる"], focused: "richMenuIdを書き出す",
    });
  });

  const answers = [
    { answer: "OK, and the failure file can be written now", button: "OK", writable: true, closes: true, written: true },
    { answer: "OK, and the failure file fails again", button: "OK", writable: false, closes: false, written: false, notice: true },
    { answer: "保存せずに閉じる", button: "保存せずに閉じる", writable: true, closes: true, written: false },
    { answer: "キャンセル", button: "キャンセル", writable: true, closes: false, written: false },
    { answer: "Escape", key: "Escape", writable: true, closes: false, written: false },
    {
      answer: "OK, the failure file fails again and the notice's export is cancelled",
      button: "OK", writable: false, closes: false, written: false, notice: true, exported: () => null, exportLine: null,
    },
    {
      answer: "OK, the failure file fails again and the notice's export fails",
      button: "OK", writable: false, closes: false, written: false, notice: true, exported: () => reject("Permission denied (os error 13)"),
      exportLine: "Permission denied (os error 13)",
    },
  ];
  for (const c of answers) {
    it(`make a close ask first, counting them; answered ${c.answer}`, async () => {
      const { page, calls, timestamp, makeWritable } = await unsavedCompleteRun({ saveAs: c.exported });
      await page.getByRole("button", { name: "閉じる", exact: true }).click();
      if (c.writable) makeWritable();
      const writesBefore = writes(calls).length;

      const answer = await requestClose(page);
      assert.deepEqual(await openDialog(page), {
        id: "unsavedCloseDialog", modal: true, name: unsavedQuestion(6), buttons: ["OK", "保存せずに閉じる", "キャンセル"], focused: "キャンセル",
      });
      if (c.key) await page.keyboard.press(c.key);
      else await page.getByRole("dialog").getByRole("button", { name: c.button, exact: true }).click();
      assert.equal(await answer.settled(), c.closes);

      const failureFile = `richmenu-ids-FAILED-${await timestamp()}.json`;
      const tried = writes(calls).slice(writesBefore);
      assert.deepEqual(tried.map((w) => w.filename), c.button === "OK" ? [failureFile] : []);
      if (c.written) {
        assert.deepEqual(recordsOf(tried[0]), [1, 2, 3, 4, 5, 6].map((n) => [n, `rm-${n}`, "ready"]));
        assert.equal((await logLines(page)).at(-1), `保存されていなかったIDを保存しました: ${OUTPUT_FOLDER}/${failureFile}`);
      }
      if (c.notice) {
        assert.equal((await logLines(page)).at(-1), notSavedLine(failureFile, FOLDER_TAKEN));
        assert.equal((await openDialog(page))?.id, "unsavedIdsDialog");
      } else if (!c.closes) {
        assert.equal(await openDialog(page), null);
      }
      if (c.exported) {
        // an export that saved nothing leaves the IDs unsaved: the next close asks again
        await page.getByRole("button", { name: "richMenuIdを書き出す" }).click();
        if (c.exportLine) await page.waitForFunction((line) => document.getElementById("logOutput").textContent.endsWith(`${line}\n`), c.exportLine);
        else await page.waitForFunction(() => document.getElementById("actionStatus").textContent === "保存をキャンセルしました");
        const again = await requestClose(page);
        assert.equal((await openDialog(page))?.name, unsavedQuestion(6));
        await page.keyboard.press("Escape");
        assert.equal(await again.settled(), false);
      }
    });
  }

  it("after a stopped run whose failure file failed, are reported like a complete run's and make a close ask", async () => {
    const { page, calls } = await openRegistration({ fail: 3, writable: () => false });
    await page.waitForSelector("#unsavedIdsDialog[open]");

    const failed = writes(calls)[0].filename;
    assert.match(failed, /^richmenu-ids-FAILED-\d{14}\.json$/);
    // no failure file to check: the cause first, then what became of the IDs
    assert.deepEqual((await logLines(page)).slice(-3), [
      "LINE API error 500: boom",
      notSavedLine(failed, FOLDER_TAKEN),
      STOPPED_UNSAVED_WARNING,
    ]);
    assert.deepEqual(await statusLine(page), [NOT_SAVED_STATUS, true]);
    assert.equal((await openDialog(page))?.name, unsavedNotice(2));
    await page.getByRole("button", { name: "閉じる", exact: true }).click();
    const answer = await requestClose(page);
    assert.equal((await openDialog(page))?.name, unsavedQuestion(2));
    await page.getByRole("dialog").getByRole("button", { name: "保存せずに閉じる" }).click();
    assert.equal(await answer.settled(), true);
  });

  it("keep a new run from starting until they are saved, and the refusal is the status line", async () => {
    let exportable = false;
    const { page, names, register, makeWritable } = await unsavedCompleteRun({
      saveAs: (filename) => (exportable ? `/home/operator/Desktop/${filename}` : null),
    });
    await page.getByRole("button", { name: "閉じる", exact: true }).click();
    // an export cancelled before the refused run
    await page.click("#downloadIdsButton");
    await page.waitForFunction(() => document.getElementById("actionStatus").textContent === "保存をキャンセルしました");
    const callsBefore = names().length;

    await register();
    await page.waitForSelector("#unsavedIdsDialog[open]");
    const refusal = "保存されていないリッチメニューIDが6件あります。「③richMenuIdを書き出し」で保存してから、もう一度登録してください。";
    assert.deepEqual(await logLines(page), [PRECHECK_OK, refusal]);
    assert.deepEqual(await statusLine(page), [refusal, true]);
    assert.equal(names().length, callsBefore, "nothing is sent");
    exportable = true;

    // saved through the notice's export, the IDs no longer hold the run back
    await page.getByRole("button", { name: "richMenuIdを書き出す" }).click();
    await page.waitForFunction(() => document.getElementById("actionStatus").textContent.startsWith("Saved: "));
    makeWritable();
    await page.click("#registerButton");
    await page.waitForFunction(() => document.getElementById("actionStatus").classList.contains("ok")
      && document.getElementById("actionStatus").textContent.startsWith("6種類"));
    assert.equal(names().filter((n) => n === "create_rich_menu").length, 12);
  });
});

describe("a close decision that fails", () => {
  // The page's dialogs cannot open: every question of the close throws.
  const breakDialogs = (page) => page.evaluate(() => {
    HTMLDialogElement.prototype.showModal = () => {
      throw new DOMException("no dialog here", "InvalidStateError");
    };
  });
  const cases = [
    { name: "with unsaved IDs the failure file is tried once; written, the page consents", writable: true, answer: true },
    { name: "with unsaved IDs whose failure file fails too, closes without the page's consent", writable: false, answer: null },
    { name: "during a run, stops it and writes what is known into the failure file", run: true, writable: true, answer: true },
  ];
  for (const c of cases) {
    it(c.name, async () => {
      const opened = c.run ? await openRegistration({ hold: 3 }) : await unsavedCompleteRun();
      const { page, calls, timestamp } = opened;
      if (!c.run && c.writable) opened.makeWritable();
      const writesBefore = writes(calls).length;
      await breakDialogs(page);

      assert.equal(await (await requestClose(page)).settled(), c.answer);
      const tried = writes(calls).slice(writesBefore);
      const failureFile = `richmenu-ids-FAILED-${await timestamp()}.json`;
      assert.deepEqual(tried.map((w) => w.filename), [failureFile]);
      const line = c.writable ? `保存されていなかったIDを保存しました: ${OUTPUT_FOLDER}/${failureFile}` : notSavedLine(failureFile, FOLDER_TAKEN);
      assert.equal((await logLines(page)).at(-1), line);
      if (c.run) {
        assert.deepEqual(recordsOf(tried[0]), [[1, "rm-1", "ready"], [2, "rm-2", "ready"]]);
        opened.held.resolve("rm-3");
        await page.waitForFunction(() => !document.getElementById("validateButton").disabled);
        assert.equal(calls.filter((call) => call.name === "upload_rich_menu_image").length, 2, "no call starts after the failed decision");
      }
    });
  }
});
