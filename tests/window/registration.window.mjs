// The operator's registration in the tool's real window, with the real
// backend behind it: WebKitWebDriver drives the window test launcher on a
// virtual display with a real window manager, which closes the window as a
// desktop does; the LINE hosts are a loopback TLS server, and the files land
// in a temporary home folder.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdir, readFile, readdir, rm, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { promisify } from "node:util";
import { makePng } from "../page/png.js";
import {
  COMPLETE_STATUS, KEEP_OLD, NOT_SAVED_STATUS, PRECHECK_OK, REGISTRATION_QUESTION, STOPPED_STATUS, STOPPED_UNSAVED_WARNING, STOPPED_WARNING,
  WAITING,
  notSavedLine, unsavedNotice, unsavedQuestion,
} from "../page/registration-texts.js";
import { startDesktop } from "./desktop.mjs";
import { sleep } from "./poll.mjs";
import { API_DATA_HOST, API_HOST, startLineServer } from "./line-server.mjs";
import { environmentFor, launcherOf, makeHome, nextStart, processEnded } from "./tool-home.mjs";
import { WebDriver } from "./webdriver.mjs";

const launcher = process.env.WINDOW_TEST_LAUNCHER;
const run = promisify(execFile);

// Obviously not a real channel access token; the blanks around it must not be sent.
const TOKEN = "fake-token-for-window-test";
const TYPED_TOKEN = `  ${TOKEN}\n`;

const FOLDER_TAKEN = "File exists (os error 17)";

/** The create body as the backend must send it: compact, keys in byte order, Japanese as UTF-8. */
const expectedCreateBody = (name) =>
  '{"areas":[' +
  '{"action":{"label":"予約","text":"ご予約はこちら","type":"message"},"bounds":{"height":843,"width":833,"x":0,"y":0}},' +
  '{"action":{"label":"サイト","type":"uri","uri":"https://example.com/menu"},"bounds":{"height":843,"width":833,"x":1667,"y":843}}' +
  `],"chatBarText":"お店メニュー","name":"${name}","selected":true,"size":{"height":1686,"width":2500}}`;

/**
 * Six 2500 x 1686 images, no two alike: PNGs for statuses 1 to 3 and JPEGs
 * for 4 to 6, so both content types travel.
 */
async function makeImages(folder) {
  const colours = ["#2a9d8f", "#e9c46a", "#f4a261", "#e76f51", "#264653", "#8ab17d"];
  return Promise.all(
    colours.map(async (colour, i) => {
      const png = i < 3;
      const path = join(folder, `status-${i + 1}.${png ? "png" : "jpg"}`);
      if (png) {
        const rgb = [1, 3, 5].map((at) => parseInt(colour.slice(at, at + 2), 16));
        await writeFile(path, makePng(2500, 1686, { rgb }));
      } else {
        await run("convert", ["-size", "2500x1686", `xc:${colour}`, "-quality", "85", path]);
      }
      return { path, name: `status-${i + 1}.${png ? "png" : "jpg"}`, type: png ? "image/png" : "image/jpeg", bytes: await readFile(path) };
    }),
  );
}

/** A home folder of its own, with a folder for the pictures. */
async function makeHomeWithPictures() {
  const home = await makeHome();
  await mkdir(join(home, "Pictures"));
  return home;
}

/**
 * The tool's window under WebDriver with a LINE server, a desktop and a home
 * folder of the test's own, all undone when the test ends, last to first,
 * also when a step fails.
 */
async function openTool(t, serverOptions = {}, launcherArgs = []) {
  const cleanup = [];
  t.after(async () => {
    for (const step of cleanup.reverse()) await step().catch(() => {});
  });
  const home = await makeHomeWithPictures();
  cleanup.push(() => rm(home, { recursive: true, force: true }));
  // Each start's undoing is registered as it succeeds, and all are waited
  // for, so that a failed start leaves none of the others running.
  const started = (start, stop) => start.then((value) => {
    cleanup.push(() => stop(value));
    return value;
  });
  const starts = await Promise.allSettled([
    started(startLineServer(serverOptions), (server) => server.close()),
    makeImages(join(home, "Pictures")),
    started(startDesktop(), (desktop) => desktop.stop()),
  ]);
  const failed = starts.find(({ status }) => status === "rejected");
  if (failed) throw failed.reason;
  const [server, images, desktop] = starts.map(({ value }) => value);
  const driver = await WebDriver.start({ env: desktop.env(environmentFor(home)) });
  cleanup.push(() => driver.stop());

  const args = [`--line-port=${server.port}`, `--line-ca=${server.caFile}`, ...launcherArgs];
  await driver.newSession("window-test-launcher", launcher, args);
  cleanup.push(() => driver.deleteSession());
  await driver.waitFor(
    () => {
      const runtime = document.getElementById("runtimeStatus")?.textContent ?? "";
      return runtime.startsWith("Runtime: ") && runtime !== "Runtime: checking...";
    },
    { what: "the page to load" },
  );
  // `tool` is what the tool's next start needs
  const tool = { home, desktop, launcher, args, cleanup };
  return { home, server, images, driver, tool, toolWindow: await launcherWindow(driver, desktop) };
}

/**
 * The launcher's window, found by its process, with the window manager's
 * close of it, a probe of the launcher's end and a click that may end it.
 */
async function launcherWindow(driver, desktop) {
  const { pid, window } = await launcherOf(driver, desktop);
  const ended = (ms) => processEnded(pid, ms);
  // A click that ends the tool may lose its own answer with the window.
  const clickToEnd = (selector) => driver.click(selector).catch(async (error) => {
    if (!(await ended())) throw error;
  });
  return { close: () => desktop.closeWindow(window), ended, clickToEnd };
}

/** What the operator enters, up to a passed pre-check. */
async function prepareRun(driver, images) {
  await driver.type("#tokenInput", TYPED_TOKEN);
  await driver.execute(() => (document.getElementById("chatBarTextInput").value = ""));
  await driver.type("#chatBarTextInput", "お店メニュー");
  await driver.click('[data-action-type="A"] option[value="text"]');
  await driver.type('[data-action-label="A"]', "予約");
  await driver.type('[data-action-value="A"]', "ご予約はこちら");
  await driver.click('[data-action-type="F"] option[value="link"]');
  await driver.type('[data-action-label="F"]', "サイト");
  await driver.type('[data-action-value="F"]', "https://example.com/menu");
  for (const [i, image] of images.entries()) {
    await driver.type(`#imageList input[data-image="${i}"]`, image.path);
    await driver.waitFor((index) => document.querySelector(`#imageList [data-status="${index}"]`).classList.contains("ok"), {
      args: [i],
      what: `the check of image ${i + 1}`,
    });
  }

  await driver.click("#validateButton");
  const precheck = await driver.waitFor(() => document.getElementById("logOutput").textContent, { what: "the pre-check" });
  assert.equal(precheck, `${PRECHECK_OK}\n`);
}

/** Starts the run and waits for its end; gives its log and status line. */
async function register(driver) {
  await driver.click("#registerButton");
  const log = await driver.waitFor(
    () => {
      const text = document.getElementById("logOutput").textContent;
      const status = document.getElementById("actionStatus");
      return status.classList.contains("ok") || status.classList.contains("error") ? text : "";
    },
    { timeoutMs: 90_000, what: "the end of the registration" },
  );
  const status = await driver.execute(() => {
    const line = document.getElementById("actionStatus");
    return { text: line.textContent, className: line.className };
  });
  return { log, status };
}

test("six rich menus registered from the real window", { timeout: 150_000 }, async (t) => {
  const started = Date.now();
  const { home, server, images, driver, tool, toolWindow } = await openTool(t);
  await prepareRun(driver, images);

  const runStarted = new Date();
  const { log, status } = await register(driver);
  const runEnded = new Date();
  assert.deepEqual(status, { text: COMPLETE_STATUS, className: "notice ok" }, log);

  // what LINE received: create 1, upload 1, ... upload 6, each with the token
  const { requests } = server;
  assert.equal(requests.length, 12, requests.map((r) => `${r.method} ${r.host}${r.path}`).join("\n"));
  const createdIds = [];
  const names = [];
  for (const [i, image] of images.entries()) {
    const [create, upload] = requests.slice(2 * i, 2 * i + 2);
    const number = i + 1;
    assert.deepEqual([create.method, create.host, create.path], ["POST", API_HOST, "/v2/bot/richmenu"]);
    assert.ok(create.headers.authorization === `Bearer ${TOKEN}`, `create ${number} carries the bearer token`);
    assert.equal(create.headers["content-type"], "application/json");
    const name = JSON.parse(create.body).name;
    assert.match(name, new RegExp(`^mirelva-\\d{14}-${number}$`));
    assert.equal(create.body.toString("utf8"), expectedCreateBody(name));
    names.push(name);
    createdIds.push(JSON.parse(create.answer).richMenuId);

    assert.deepEqual(
      [upload.method, upload.host, upload.path],
      ["POST", API_DATA_HOST, `/v2/bot/richmenu/${createdIds[i]}/content`],
    );
    assert.ok(upload.headers.authorization === `Bearer ${TOKEN}`, `upload ${number} carries the bearer token`);
    assert.equal(upload.headers["content-type"], image.type);
    assert.ok(upload.body.equals(image.bytes), `upload ${number} holds the bytes of ${image.name}`);
  }
  assert.equal(new Set(images.map((image) => image.bytes.toString("base64"))).size, 6, "the six images differ");

  // one timestamp for the run, taken after it started
  const timestamp = names[0].slice("mirelva-".length, -2);
  assert.deepEqual(names, images.map((_, i) => `mirelva-${timestamp}-${i + 1}`));
  const stamp = (date) => date.toISOString().replace(/[-:.TZ]/g, "").slice(0, 14);
  assert.ok(stamp(runStarted) <= timestamp && timestamp <= stamp(runEnded), `timestamp ${timestamp} within the run`);

  // the two ID files in the output folder, as the page writes them
  const outputFolder = join(home, "Documents", "MirelvaLineTool");
  const datedName = `richmenu-ids-${timestamp}.json`;
  assert.deepEqual((await readdir(outputFolder)).sort(), [datedName, "richmenu-ids-latest.json"].sort());
  const dated = await readFile(join(outputFolder, datedName), "utf8");
  const latest = await readFile(join(outputFolder, "richmenu-ids-latest.json"), "utf8");
  assert.equal(latest, dated);
  const createdAts = JSON.parse(dated).map((record) => record.createdAt);
  for (const createdAt of createdAts) {
    assert.match(createdAt, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    assert.ok(runStarted <= new Date(createdAt) && new Date(createdAt) <= runEnded, `${createdAt} within the run`);
  }
  const records = images.map((image, i) => ({
    number: i + 1,
    name: names[i],
    richMenuId: createdIds[i],
    imageName: image.name,
    template: "abc_def",
    uploadStatus: "ready",
    createdAt: createdAts[i],
  }));
  assert.equal(dated, JSON.stringify(records, null, 2));

  // the log, with the full paths the backend answered
  const progress = records.flatMap(({ number, name, richMenuId }) => [
    `Creating ${name}...`,
    `Created id: ${richMenuId}`,
    `Uploading image ${number}...`,
    `Created ${number}: ${richMenuId}`,
  ]);
  const closing = [`履歴保存: ${join(outputFolder, datedName)}`, `最新版: ${join(outputFolder, "richmenu-ids-latest.json")}`, KEEP_OLD];
  assert.equal(log, [...progress, ...closing].map((line) => `${line}\n`).join(""));

  // with the run over, a close ends the tool at once; then no file in the home
  // folder holds the token: not the ID files, not the webview's storage
  await toolWindow.close();
  assert.ok(await toolWindow.ended(), "the tool ends on a close after a complete run");
  for (const entry of await readdir(home, { recursive: true, withFileTypes: true })) {
    if (!entry.isFile()) continue;
    const path = join(entry.parentPath ?? entry.path, entry.name);
    assert.ok(!(await readFile(path)).includes(TOKEN), `the token stands in ${path}`);
  }

  t.diagnostic(`window opened, six menus registered and window closed in ${Date.now() - started} ms`);
  assert.deepEqual(await nextStart(tool), [], "the ID files hold them: the next start recovers nothing");
});

/**
 * The output folder holds only the run's failure file, naming the menus
 * `createdIds`, the first `uploaded` of them with their images; gives its name.
 */
async function assertOnlyFailureFile(outputFolder, timestamp, createdIds, uploaded = createdIds.length) {
  const failedName = `richmenu-ids-FAILED-${timestamp}.json`;
  assert.deepEqual(await readdir(outputFolder), [failedName]);
  const records = JSON.parse(await readFile(join(outputFolder, failedName), "utf8"));
  assert.deepEqual(
    records.map(({ number, richMenuId, uploadStatus }) => ({ number, richMenuId, uploadStatus })),
    createdIds.map((richMenuId, i) => ({ number: i + 1, richMenuId, uploadStatus: i < uploaded ? "ready" : "created" })),
  );
  return failedName;
}

/** The run's timestamp, from the name of its first create. */
const runTimestamp = (requests) => JSON.parse(requests[0].body).name.slice("mirelva-".length, -2);

/** The IDs that the server gave out, in the order of the creates. */
const idsGiven = (requests) =>
  requests.filter((r) => r.path === "/v2/bot/richmenu" && r.answer).map((r) => JSON.parse(r.answer).richMenuId);

/** Whether the ID export and the bodies export are disabled. */
const exportsDisabled = (driver) =>
  driver.execute(() => ["downloadIdsButton", "downloadBodiesButton"].map((id) => document.getElementById(id).disabled));

/** Waits for the page's modal dialog `id` to be open; gives its text. */
const dialogText = (driver, id, what) =>
  driver.waitFor((dialogId) => {
    const dialog = document.getElementById(dialogId);
    return dialog.open && dialog.matches(":modal") && document.getElementById(dialog.getAttribute("aria-labelledby")).textContent;
  }, { args: [id], what });


/** A file where the output folder belongs: no ID file can be written there. */
async function takeOutputFolderName(home) {
  await mkdir(join(home, "Documents"));
  const blocker = join(home, "Documents", "MirelvaLineTool");
  await writeFile(blocker, "a file where the output folder belongs");
  return blocker;
}

test("a LINE server that falls silent ends the run through its failure path", { timeout: 150_000 }, async (t) => {
  const { home, server, images, driver } = await openTool(t, { createsBeforeSilence: 2 }, ["--line-stall-limit-ms=1500"]);
  await prepareRun(driver, images);
  const { log, status } = await register(driver);
  assert.deepEqual(status, { text: STOPPED_STATUS, className: "notice error" }, log);

  // create 1, upload 1, create 2, upload 2, and the create that got no answer
  const { requests } = server;
  const createdIds = idsGiven(requests);
  assert.deepEqual(requests.map((r) => `${r.method} ${r.host}${r.path}`), [
    ...createdIds.flatMap((id) => [`POST ${API_HOST}/v2/bot/richmenu`, `POST ${API_DATA_HOST}/v2/bot/richmenu/${id}/content`]),
    `POST ${API_HOST}/v2/bot/richmenu`,
  ]);

  // the failure file holds the two menus that exist on LINE
  const timestamp = runTimestamp(requests);
  const outputFolder = join(home, "Documents", "MirelvaLineTool");
  const failedName = await assertOnlyFailureFile(outputFolder, timestamp, createdIds);

  // the log closes with the saved path, the warning and the transport error
  const lines = log.trimEnd().split("\n");
  assert.deepEqual(lines.slice(-3), [
    `途中まで作成されたIDを保存しました: ${join(outputFolder, failedName)}`,
    STOPPED_WARNING,
    `error sending request for url (https://${API_HOST}/v2/bot/richmenu)`,
  ]);
  assert.deepEqual(await exportsDisabled(driver), [false, false], "both exports are offered");
});

/** Starts the run and waits for its third create, which a server made with `createsBeforeSilence: 2` holds. */
async function startRunToHeldCreate(driver) {
  await driver.click("#registerButton");
  await driver.waitFor(() => /Creating mirelva-\d{14}-3\.\.\.\n$/.test(document.getElementById("logOutput").textContent), {
    what: "the third create, which the server holds",
  });
}

test("a close during a run asks first; after OK the create in flight is waited for and its ID saved too", { timeout: 150_000 }, async (t) => {
  const { home, server, images, driver, toolWindow } = await openTool(t, { createsBeforeSilence: 2 });
  await prepareRun(driver, images);
  await startRunToHeldCreate(driver);

  await toolWindow.close();
  const question = await dialogText(driver, "closeConfirmDialog", "the close question");
  assert.equal(question, REGISTRATION_QUESTION);
  assert.equal(await toolWindow.ended(1000), false, "the window stays while the question is open");
  const log = await driver.execute(() => document.getElementById("logOutput").textContent);
  for (const [i, id] of idsGiven(server.requests).entries()) assert.ok(log.includes(`Created ${i + 1}: ${id}\n`), log);
  const outputFolder = join(home, "Documents", "MirelvaLineTool");
  assert.deepEqual(await readdir(outputFolder).catch(() => []), [], "nothing written before the answer");

  // a second close while the question is open changes nothing
  await toolWindow.close();
  assert.equal(await toolWindow.ended(500), false);

  await driver.click('#closeConfirmDialog button[value="ok"]');
  assert.equal(await dialogText(driver, "closeWaitDialog", "the wait for the create in flight"), WAITING);
  assert.equal(await toolWindow.ended(1000), false, "the window waits for the create in flight");
  server.answerHeldCreates();
  assert.ok(await toolWindow.ended(), "once the create is answered the tool ends");

  const createdIds = idsGiven(server.requests);
  assert.equal(createdIds.length, 3);
  assert.equal(server.requests.length, 5, "no call starts after OK");
  await assertOnlyFailureFile(outputFolder, runTimestamp(server.requests), createdIds, 2);
});

test("after OK, a close during the wait for the create in flight ends the tool with the IDs known so far", { timeout: 150_000 }, async (t) => {
  const { home, server, images, driver, tool, toolWindow } = await openTool(t, { createsBeforeSilence: 2 });
  await prepareRun(driver, images);
  await startRunToHeldCreate(driver);
  await toolWindow.close();
  await dialogText(driver, "closeConfirmDialog", "the close question");
  await driver.click('#closeConfirmDialog button[value="ok"]');
  assert.equal(await dialogText(driver, "closeWaitDialog", "the wait for the create in flight"), WAITING);
  assert.equal(await toolWindow.ended(500), false, "the window waits for the create in flight");

  await toolWindow.close();
  assert.ok(await toolWindow.ended(), "a close during the wait ends the tool");
  assert.equal(server.requests.length, 5, "no call starts after OK");
  const createdIds = idsGiven(server.requests);
  assert.equal(createdIds.length, 2, "the create in flight is still unanswered");
  await assertOnlyFailureFile(join(home, "Documents", "MirelvaLineTool"), runTimestamp(server.requests), createdIds);
  assert.deepEqual(await nextStart(tool), [], "the failure file holds them: the next start recovers nothing");
});

test("a complete run whose ID files cannot be written: the IDs are offered for export, no new run replaces them, and a close asks", { timeout: 150_000 }, async (t) => {
  const { home, server, images, driver, toolWindow } = await openTool(t);
  const blocker = await takeOutputFolderName(home);
  await prepareRun(driver, images);
  const { log, status } = await register(driver);
  assert.equal(server.requests.length, 12, "all six menus were created and filled");
  assert.deepEqual(status, { text: NOT_SAVED_STATUS, className: "notice error" }, log);
  const timestamp = runTimestamp(server.requests);
  const lines = log.trimEnd().split("\n");
  assert.equal(lines.at(-2), `Created 6: ${JSON.parse(server.requests[10].answer).richMenuId}`);
  assert.equal(lines.at(-1), notSavedLine(`richmenu-ids-${timestamp}.json`, FOLDER_TAKEN));
  assert.deepEqual(await exportsDisabled(driver), [false, false], "both exports are offered");
  assert.equal(await dialogText(driver, "unsavedIdsDialog", "the notice of unsaved IDs"), unsavedNotice(6));
  await driver.click('#unsavedIdsDialog button[value="cancel"]');

  // a new run would drop the six IDs: it is refused, and nothing reaches LINE
  await driver.click("#validateButton");
  await driver.waitFor(() => !document.getElementById("registerButton").disabled, { what: "a passed pre-check" });
  await driver.click("#registerButton");
  assert.equal(await dialogText(driver, "unsavedIdsDialog", "the notice of unsaved IDs"), unsavedNotice(6));
  const refused = await driver.execute(() => document.getElementById("logOutput").textContent);
  assert.match(refused, /保存されていないリッチメニューIDが6件あります。「③richMenuIdを書き出し」で保存してから、もう一度登録してください。\n$/);
  assert.equal(server.requests.length, 12);
  await driver.click('#unsavedIdsDialog button[value="cancel"]');

  // a close asks; OK tries the failure file, which fails too: the window stays
  const failedName = `richmenu-ids-FAILED-${timestamp}.json`;
  await toolWindow.close();
  assert.equal(await dialogText(driver, "unsavedCloseDialog", "the question before closing"), unsavedQuestion(6));
  assert.equal(await toolWindow.ended(500), false);
  await driver.click('#unsavedCloseDialog button[value="ok"]');
  assert.equal(await dialogText(driver, "unsavedIdsDialog", "the notice of unsaved IDs"), unsavedNotice(6));
  assert.equal(await toolWindow.ended(500), false, "the window stays while the IDs stand in no file");
  const after = await driver.execute(() => document.getElementById("logOutput").textContent);
  assert.ok(after.endsWith(`${notSavedLine(failedName, FOLDER_TAKEN)}\n`), after);

  // with the folder free again, OK saves the six IDs and ends the tool
  await rm(blocker);
  await driver.click('#unsavedIdsDialog button[value="cancel"]');
  await toolWindow.close();
  await dialogText(driver, "unsavedCloseDialog", "the question before closing");
  await toolWindow.clickToEnd('#unsavedCloseDialog button[value="ok"]');
  assert.ok(await toolWindow.ended(), "the tool ends once the IDs are saved");
  const records = JSON.parse(await readFile(join(home, "Documents", "MirelvaLineTool", failedName), "utf8"));
  assert.deepEqual(records.map((r) => [r.number, r.richMenuId, r.uploadStatus]),
    idsGiven(server.requests).map((id, i) => [i + 1, id, "ready"]));
});

test("a stopped run whose failure file cannot be written says so, and only an explicit choice closes without saving", { timeout: 150_000 }, async (t) => {
  const { home, server, images, driver, tool, toolWindow } = await openTool(t, { createsBeforeSilence: 2 }, ["--line-stall-limit-ms=1500"]);
  await takeOutputFolderName(home);
  await prepareRun(driver, images);
  const { log, status } = await register(driver);
  assert.deepEqual(status, { text: NOT_SAVED_STATUS, className: "notice error" }, log);
  // no failure file to check: the cause first, then what became of the IDs
  assert.deepEqual(log.trimEnd().split("\n").slice(-3), [
    `error sending request for url (https://${API_HOST}/v2/bot/richmenu)`,
    notSavedLine(`richmenu-ids-FAILED-${runTimestamp(server.requests)}.json`, FOLDER_TAKEN),
    STOPPED_UNSAVED_WARNING,
  ]);
  assert.equal(await dialogText(driver, "unsavedIdsDialog", "the notice of unsaved IDs"), unsavedNotice(2));
  await driver.click('#unsavedIdsDialog button[value="cancel"]');

  await toolWindow.close();
  assert.equal(await dialogText(driver, "unsavedCloseDialog", "the question before closing"), unsavedQuestion(2));
  assert.equal(await toolWindow.ended(500), false, "the window asks before it goes");
  await toolWindow.clickToEnd('#unsavedCloseDialog button[value="discard"]');
  assert.ok(await toolWindow.ended(), "保存せずに閉じる ends the tool");
  assert.deepEqual(await readdir(join(home, "Documents")), ["MirelvaLineTool"], "nothing was written");
  assert.deepEqual(await nextStart(tool), [], "the operator chose: the next start recovers nothing");
});
