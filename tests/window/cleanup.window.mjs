// The clean-up's question in the real window: the page's own dialog, never
// the webview's confirm box, and the deletions start only after its OK. The
// launcher's LINE server deletes any menu and lists none.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { WebDriver } from "./webdriver.mjs";

const launcher = process.env.WINDOW_TEST_LAUNCHER;
const ESCAPE = "\uE00C";

let home;
let driver;

before(async () => {
  home = await mkdtemp(join(tmpdir(), "window-cleanup-"));
  const env = { ...process.env, HOME: home };
  for (const name of ["XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"]) delete env[name];
  driver = await WebDriver.start({ env });
  await driver.newSession("window-test-launcher", launcher);
  await driver.waitFor(() => document.getElementById("runtimeStatus")?.textContent.startsWith("Runtime: the shell"), {
    what: "the page to load",
  });
});

after(async () => {
  if (driver?.session) await driver.deleteSession();
  await driver?.stop();
  if (home) await rm(home, { recursive: true, force: true });
});

/** Two ticked rows, as a listing draws them. */
const tickTwoRows = () => driver.execute(() => {
  document.getElementById("menuList").innerHTML = ["richmenu-a", "richmenu-b"]
    .map((id) => `<label class="menu-item"><input type="checkbox" value="${id}" checked><span><strong></strong><br>${id}</span></label>`)
    .join("");
});

/** The webview's own box, if one is open: its text, or null. */
const browserBox = () => driver.request("GET", `${driver.session}/alert/text`).catch(() => null);

// Heard after the page's own listener, which was added when the question
// opened: by then a deletion that the answer started has logged its first line.
const listenForQuestionClose = () => driver.execute(() => {
  window.questionClosed = false;
  document.getElementById("deleteConfirmDialog").addEventListener("close", () => (window.questionClosed = true), { once: true });
});

const state = () => driver.execute(() => {
  const dialog = document.getElementById("deleteConfirmDialog");
  return {
    question: dialog.open && dialog.matches(":modal") ? document.getElementById("deleteConfirmText").textContent : null,
    log: document.getElementById("logOutput").textContent,
    ticks: [...document.querySelectorAll("#menuList input")].map((box) => box.checked),
  };
});

test("the page asks in its own dialog; OK deletes, and a later Escape or Cancel deletes nothing", async () => {
  await driver.type("#tokenInput", "token");
  const question = "2件のリッチメニューを削除します。よろしいですか？";

  await tickTwoRows();
  await driver.click("#deleteMenusButton");
  assert.equal(await browserBox(), null, "no box of the webview");
  assert.deepEqual(await state(), { question, log: "", ticks: [true, true] });
  await driver.click('#deleteConfirmDialog button[value="ok"]');
  await driver.waitFor(() => document.getElementById("logOutput").textContent.endsWith("Delete done.\n"), { what: "the deletions" });
  const done = "Deleting richmenu-a...\nDeleting richmenu-b...\nDelete done.\n";
  assert.deepEqual(await state(), { question: null, log: done, ticks: [] });

  for (const answer of ["Escape", "キャンセル"]) {
    await tickTwoRows();
    await driver.click("#deleteMenusButton");
    assert.equal((await state()).question, question, answer);
    await listenForQuestionClose();
    if (answer === "Escape") await driver.type('#deleteConfirmDialog button[value="cancel"]', ESCAPE);
    else await driver.click('#deleteConfirmDialog button[value="cancel"]');
    await driver.waitFor(() => window.questionClosed, { what: `the question to close on ${answer}` });
    assert.deepEqual(await state(), { question: null, log: done, ticks: [true, true] }, answer);
  }
});
