// Pre-check and registration as the operator runs them, against a scripted
// backend: what is sent in which order, the ID files, the log and the buttons.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { MENU_PNG, chooseAllImages, chooseImage, deferred, reject, useBrowser } from "./harness.js";
import {
  COMPLETE_STATUS, KEEP_OLD, NOT_SAVED_STATUS, PRECHECK_OK, STOPPED_STATUS, STOPPED_UNSAVED_WARNING, STOPPED_WARNING, notSavedLine,
  unsavedNotice,
} from "./registration-texts.js";

const browser = useBrowser();

const OUTPUT_FOLDER = "/home/operator/Documents/MirelvaLineTool";

/** A backend that creates menus "rm-1", "rm-2", ... and writes into the output folder. */
function lineBackend(overrides = {}) {
  let created = 0;
  return {
    create_rich_menu: () => `rm-${++created}`,
    upload_rich_menu_image: null,
    write_output_file: ({ filename }) => `${OUTPUT_FOLDER}/${filename}`,
    save_output_file_dialog: ({ filename }) => `/home/operator/Desktop/${filename}`,
    ...overrides,
  };
}

/** Answers as `first` until switch(), then as `then`: an earlier run's backend, then the one under test. */
function switchingBackend(first, then) {
  let current = first;
  const bridge = {};
  for (const name of new Set([...Object.keys(first), ...Object.keys(then)])) {
    bridge[name] = (args, call) => (typeof current[name] === "function" ? current[name](args, call) : current[name]);
  }
  return { bridge, switch: () => (current = then) };
}

/** The text of the notice of IDs that no file holds, when it is open. */
const notice = (page) =>
  page.$eval("#unsavedIdsDialog", (dialog) => (dialog.open ? document.getElementById("unsavedIdsText").textContent : null));

const logLines = async (page) => (await page.textContent("#logOutput")).split("\n").slice(0, -1);

async function waitForLastLine(page, line) {
  await page.waitForFunction(
    (expected) => document.getElementById("logOutput").textContent.endsWith(`${expected}\n`),
    line,
  );
  return logLines(page);
}

const buttons = (page) =>
  page.$$eval("#validateButton, #registerButton, #downloadIdsButton, #downloadBodiesButton", (bs) =>
    Object.fromEntries(bs.map((b) => [b.id, !b.disabled])),
  );

const status = (page) =>
  page.$eval("#actionStatus", (s) => ({ text: s.textContent, className: s.className }));

/** Six images, A a link on all statuses, B a text that status 3 takes out. */
async function prepare(page, { token = "  tok-123\n " } = {}) {
  await chooseAllImages(page);
  await page.selectOption('[data-action-type="A"]', "link");
  await page.fill('[data-action-label="A"]', "予約");
  await page.fill('[data-action-value="A"]', "https://example.com/r");
  await page.selectOption('[data-action-type="B"]', "text");
  await page.fill('[data-action-value="B"]', "こんにちは");
  await page.selectOption("#actionScopeSelect", "2");
  await page.check('[data-action-override="B"]');
  await page.selectOption('[data-action-type="B"]', "none");
  await page.selectOption("#actionScopeSelect", "common");
  await page.fill("#chatBarTextInput", "   ");
  await page.fill("#tokenInput", token);
}

async function preCheck(page) {
  await page.click("#validateButton");
  await page.waitForFunction(() => document.getElementById("logOutput").textContent !== "");
  return logLines(page);
}

async function completeRun(page) {
  assert.deepEqual(await preCheck(page), [PRECHECK_OK]);
  await page.click("#registerButton");
  return waitForLastLine(page, KEEP_OLD);
}

const writes = (calls) => calls.filter((c) => c.name === "write_output_file").map((c) => c.args);

function runTimestampOf(calls) {
  const name = calls.find((c) => c.name === "create_rich_menu").args.body.name;
  return name.match(/^mirelva-(\d{14})-1$/)[1];
}

test("a complete run: six creates and uploads one after another, then the two ID files", async () => {
  let inFlight = 0;
  let mostInFlight = 0;
  const backend = lineBackend();
  const counted = (answer) => async (args) => {
    mostInFlight = Math.max(mostInFlight, ++inFlight);
    // Held open for a call that a page not awaiting this one would start: it
    // would follow at once, or after reading a 607-byte image, in well under a
    // millisecond, and calls reach this process in the order the page makes them.
    await new Promise((r) => setTimeout(r, 20));
    inFlight -= 1;
    return typeof answer === "function" ? answer(args) : answer;
  };
  const { page, calls, names, errors } = await browser.open({
    bridge: Object.fromEntries(Object.entries(backend).map(([name, answer]) => [name, counted(answer)])),
  });
  await prepare(page);
  assert.equal((await buttons(page)).registerButton, false);
  await preCheck(page);
  assert.equal((await buttons(page)).registerButton, true);
  assert.deepEqual(calls, [], "the pre-check sends nothing");

  const startedAt = Date.now();
  await page.click("#registerButton");
  const lines = await waitForLastLine(page, KEEP_OLD);

  assert.deepEqual(names(), [
    ...[1, 2, 3, 4, 5, 6].flatMap(() => ["create_rich_menu", "upload_rich_menu_image"]),
    "write_output_file",
    "write_output_file",
  ]);
  assert.equal(mostInFlight, 1);

  const timestamp = runTimestampOf(calls);
  const isoStamp = new Date(startedAt).toISOString().replace(/[-:.TZ]/g, "").slice(0, 14);
  assert.ok(timestamp >= isoStamp && timestamp.length === 14, timestamp);

  const creates = calls.filter((c) => c.name === "create_rich_menu").map((c) => c.args);
  const linkArea = {
    bounds: { x: 0, y: 0, width: 833, height: 843 },
    action: { type: "uri", label: "予約", uri: "https://example.com/r" },
  };
  const textArea = {
    bounds: { x: 833, y: 0, width: 834, height: 843 },
    action: { type: "message", label: "B", text: "こんにちは" },
  };
  creates.forEach((args, i) => {
    assert.deepEqual(Object.keys(args), ["token", "body"]);
    assert.equal(args.token, "tok-123");
    assert.deepEqual(args.body, {
      size: { width: 2500, height: 1686 },
      selected: true,
      name: `mirelva-${timestamp}-${i + 1}`,
      chatBarText: "Menu",
      areas: i === 2 ? [linkArea] : [linkArea, textArea],
    });
  });

  const uploads = calls.filter((c) => c.name === "upload_rich_menu_image").map((c) => c.args);
  const bytes = [...MENU_PNG];
  uploads.forEach((args, i) => {
    assert.deepEqual(Object.keys(args), [
      "token", "richMenuId", "rich_menu_id", "imageBytes", "image_bytes", "contentType", "content_type",
    ]);
    assert.deepEqual(
      { ...args, imageBytes: undefined, image_bytes: undefined },
      {
        token: "tok-123",
        richMenuId: `rm-${i + 1}`,
        rich_menu_id: `rm-${i + 1}`,
        imageBytes: undefined,
        image_bytes: undefined,
        contentType: "image/png",
        content_type: "image/png",
      },
    );
    assert.deepEqual(args.imageBytes, bytes);
    assert.deepEqual(args.image_bytes, bytes);
  });

  const [dated, latest] = writes(calls);
  assert.deepEqual(Object.keys(dated), ["filename", "contents"]);
  assert.equal(dated.filename, `richmenu-ids-${timestamp}.json`);
  assert.equal(latest.filename, "richmenu-ids-latest.json");
  assert.equal(latest.contents, dated.contents);
  const createdAts = JSON.parse(dated.contents).map((r) => r.createdAt);
  for (const at of createdAts) assert.match(at, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  const records = [1, 2, 3, 4, 5, 6].map((number, i) => ({
    number,
    name: `mirelva-${timestamp}-${number}`,
    richMenuId: `rm-${number}`,
    imageName: `status-${number}.png`,
    template: "abc_def",
    uploadStatus: "ready",
    createdAt: createdAts[i],
  }));
  assert.equal(dated.contents, JSON.stringify(records, null, 2));
  assert.ok(dated.contents.startsWith('[\n  {\n    "number": 1,\n    "name": "mirelva-'));

  assert.deepEqual(lines, [
    ...[1, 2, 3, 4, 5, 6].flatMap((n) => [
      `Creating mirelva-${timestamp}-${n}...`,
      `Created id: rm-${n}`,
      `Uploading image ${n}...`,
      `Created ${n}: rm-${n}`,
    ]),
    `履歴保存: ${OUTPUT_FOLDER}/richmenu-ids-${timestamp}.json`,
    `最新版: ${OUTPUT_FOLDER}/richmenu-ids-latest.json`,
    KEEP_OLD,
  ]);
  assert.deepEqual(await status(page), { text: COMPLETE_STATUS, className: "notice ok" });
  assert.deepEqual(await buttons(page), {
    validateButton: true,
    registerButton: false,
    downloadIdsButton: true,
    downloadBodiesButton: true,
  });

  // the exports: the records as they stand, through the save dialog
  await page.click("#downloadIdsButton");
  await waitForLastLine(page, "Saved: /home/operator/Desktop/richmenu-ids.json");
  const saved = () => calls.filter((c) => c.name === "save_output_file_dialog").map((c) => c.args);
  assert.deepEqual(saved()[0], { filename: "richmenu-ids.json", contents: dated.contents });
  assert.deepEqual(await status(page), { text: "Saved: /home/operator/Desktop/richmenu-ids.json", className: "notice ok" });
  await page.click("#downloadBodiesButton");
  await waitForLastLine(page, "Saved: /home/operator/Desktop/richmenu-bodies.json");
  assert.equal(
    saved()[1].contents,
    JSON.stringify(creates.map((args, i) => ({ number: i + 1, body: args.body })), null, 2),
  );

  // a further run needs a new passed pre-check
  assert.deepEqual(await preCheck(page), [PRECHECK_OK]);
  assert.equal((await buttons(page)).registerButton, true);
  assert.deepEqual(errors, []);
});

describe("a run that stops in its loop", () => {
  const cases = [
    {
      name: "the upload of status 3 fails: the failure file holds 1 and 2 ready, 3 created",
      backend: (b) => {
        let uploads = 0;
        return { ...b, upload_rich_menu_image: () => (++uploads === 3 ? reject("LINE API error 500: boom") : null) };
      },
      error: "LINE API error 500: boom",
      ids: [
        [1, "rm-1", "ready"],
        [2, "rm-2", "ready"],
        [3, "rm-3", "created"],
      ],
      bodies: 3,
      failureFile: true,
      tail: (failureFile) => [`途中まで作成されたIDを保存しました: ${OUTPUT_FOLDER}/${failureFile}`, STOPPED_WARNING, "LINE API error 500: boom"],
    },
    {
      name: "the first create fails: no failure file, nothing to export but the one body",
      backend: (b) => ({ ...b, create_rich_menu: () => reject("LINE API error 401: invalid token") }),
      error: "LINE API error 401: invalid token",
      ids: [],
      bodies: 1,
      failureFile: false,
      tail: () => [STOPPED_WARNING, "LINE API error 401: invalid token"],
    },
    {
      name: "the create of status 2 fails and so does the failure file: the record stays exportable",
      backend: (b) => {
        let creates = 0;
        return {
          ...b,
          create_rich_menu: () => (++creates === 2 ? reject("richMenuId was not returned") : "rm-1"),
          write_output_file: () => reject("disk full"),
        };
      },
      error: "richMenuId was not returned",
      ids: [[1, "rm-1", "ready"]],
      bodies: 2,
      failureFile: false,
      failureFileTried: true,
      // no failure file to check: the cause first, then the way to save the ID
      tail: (failureFile) => ["richMenuId was not returned", notSavedLine(failureFile, "disk full"), STOPPED_UNSAVED_WARNING],
    },
  ];

  for (const c of cases) {
    test(c.name, async () => {
      const backend = switchingBackend(lineBackend(), c.backend(lineBackend()));
      const { page, calls: allCalls } = await browser.open({ bridge: backend.bridge });
      await prepare(page);
      // an earlier complete run has enabled both exports, and its ID files hold its IDs
      await completeRun(page);
      backend.switch();
      const earlierCalls = allCalls.length;
      await preCheck(page);
      await page.click("#registerButton");
      await page.waitForFunction(() => !document.getElementById("validateButton").disabled);
      const calls = allCalls.slice(earlierCalls);
      const lines = await logLines(page);
      const timestamp = runTimestampOf(calls);

      const failureWrites = writes(calls);
      assert.deepEqual(
        failureWrites.map((w) => w.filename),
        c.failureFile || c.failureFileTried ? [`richmenu-ids-FAILED-${timestamp}.json`] : [],
      );
      if (failureWrites.length > 0) {
        assert.deepEqual(
          JSON.parse(failureWrites[0].contents).map((r) => [r.number, r.richMenuId, r.uploadStatus]),
          c.ids,
        );
      }
      const tail = c.tail(`richmenu-ids-FAILED-${timestamp}.json`);
      assert.deepEqual(lines.slice(-tail.length), tail);
      assert.ok(!lines.slice(0, -tail.length).some((l) => l.startsWith("途中まで") || l.startsWith("注意: ") || l === c.error));
      // a failure file that could not be written sends the operator to the ID export instead
      assert.deepEqual(await status(page), c.failureFileTried
        ? { text: NOT_SAVED_STATUS, className: "notice error" }
        : { text: STOPPED_STATUS, className: "notice error" });
      assert.equal(await notice(page), c.failureFileTried ? unsavedNotice(c.ids.length) : null);
      if (c.failureFileTried) await page.getByRole("button", { name: "閉じる", exact: true }).click();
      assert.deepEqual(await buttons(page), {
        validateButton: true,
        registerButton: false,
        downloadIdsButton: c.ids.length > 0,
        downloadBodiesButton: true,
      });

      await page.click("#downloadBodiesButton");
      await waitForLastLine(page, "Saved: /home/operator/Desktop/richmenu-bodies.json");
      const bodies = JSON.parse(allCalls.at(-1).args.contents);
      assert.deepEqual(bodies.map((b) => b.number), Array.from({ length: c.bodies }, (_, i) => i + 1));
      if (c.ids.length > 0) {
        await page.click("#downloadIdsButton");
        await waitForLastLine(page, "Saved: /home/operator/Desktop/richmenu-ids.json");
        assert.deepEqual(JSON.parse(allCalls.at(-1).args.contents).map((r) => r.richMenuId), c.ids.map((r) => r[1]));
      }
    });
  }
});

test("a run without a token sends nothing; the earlier run's records stay exportable", async () => {
  const { page, calls, names } = await browser.open({ bridge: lineBackend() });
  await prepare(page);
  await completeRun(page);
  const firstIds = writes(calls)[0].contents;
  calls.length = 0;

  await page.fill("#tokenInput", " \n ");
  assert.deepEqual(await preCheck(page), [PRECHECK_OK], "the pre-check passes without a token");
  await page.click("#registerButton");
  assert.deepEqual(await waitForLastLine(page, "チャネルアクセストークンを入力してください"), [
    "チャネルアクセストークンを入力してください",
  ]);
  assert.deepEqual(names(), []);
  assert.deepEqual(await status(page), { text: "Registering rich menus...", className: "notice" });
  assert.deepEqual(await buttons(page), {
    validateButton: true,
    registerButton: false,
    downloadIdsButton: true,
    downloadBodiesButton: true,
  });
  await page.click("#downloadIdsButton");
  await waitForLastLine(page, "Saved: /home/operator/Desktop/richmenu-ids.json");
  assert.equal(calls.at(-1).args.contents, firstIds);
});

test("the pre-check stops at the first status that fails, after refreshing the ones before", async () => {
  const { page, calls } = await browser.open({ bridge: lineBackend() });
  await prepare(page);
  await chooseImage(page, 3, null);
  assert.deepEqual(await preCheck(page), ["ステータス4の画像を選択してください"]);
  assert.equal((await buttons(page)).registerButton, false);

  await chooseImage(page, 3, { name: "status-4.png", mimeType: "image/png", buffer: MENU_PNG });
  await page.selectOption("#actionScopeSelect", "2");
  await page.selectOption('[data-action-type="B"]', "text");
  await page.fill('[data-action-value="B"]', "");
  assert.deepEqual(await preCheck(page), ["B: テキストを入力してください"]);
  assert.deepEqual(calls, []);
  assert.deepEqual(await status(page), { text: "自動保存先: ドキュメント/MirelvaLineTool", className: "notice" });
});

test("edits during a run change nothing of it, and the pre-check is locked until it ends", async () => {
  const secondCreate = deferred();
  let creates = 0;
  const { page, calls } = await browser.open({
    bridge: lineBackend({ create_rich_menu: () => (++creates === 2 ? secondCreate.promise : `rm-${creates}`) }),
  });
  await prepare(page);
  await preCheck(page);
  await page.click("#registerButton");
  await page.waitForFunction(() => document.getElementById("logOutput").textContent.includes("-2...\n"));

  assert.equal((await buttons(page)).validateButton, false);
  await page.selectOption("#templateSelect", "ab_cde");
  await page.selectOption('[data-action-type="A"]', "none");
  await page.fill("#chatBarTextInput", "変更");
  await page.fill("#tokenInput", "other-token");
  await chooseImage(page, 4, null);
  secondCreate.resolve("rm-2");
  await waitForLastLine(page, KEEP_OLD);

  const creates6 = calls.filter((c) => c.name === "create_rich_menu").map((c) => c.args);
  assert.deepEqual(
    creates6.map((a) => [a.token, a.body.chatBarText, a.body.areas[0].bounds.width, a.body.areas[0].action.label]),
    Array(6).fill(["tok-123", "Menu", 833, "予約"]),
  );
  const uploads = calls.filter((c) => c.name === "upload_rich_menu_image").map((c) => c.args);
  assert.equal(uploads[4].imageBytes.length, MENU_PNG.length);
  const records = JSON.parse(writes(calls)[0].contents);
  assert.deepEqual(records.map((r) => [r.template, r.imageName]).slice(3, 5), [
    ["abc_def", "status-4.png"],
    ["abc_def", "status-5.png"],
  ]);
  assert.equal((await buttons(page)).validateButton, true);
});

describe("the end of a run", () => {
  const error = "Not a directory (os error 20)";
  const isDated = (filename) => /^richmenu-ids-\d{14}\.json$/.test(filename);
  const cases = [
    {
      meets: "a failed write of the dated file: the IDs are not saved",
      write: (filename) => (isDated(filename) ? reject(error) : filename),
      tried: ["richmenu-ids-T.json"],
      tail: () => ["Created 6: rm-6", notSavedLine("richmenu-ids-T.json", error)],
      status: { text: NOT_SAVED_STATUS, className: "notice error" },
      saved: false,
    },
    {
      meets: "a dated file answered without a path: only a path counts as saved",
      write: (filename) => (isDated(filename) ? "" : filename),
      tried: ["richmenu-ids-T.json"],
      tail: () => ["Created 6: rm-6", notSavedLine("richmenu-ids-T.json", "write_output_file answered no path")],
      status: { text: NOT_SAVED_STATUS, className: "notice error" },
      saved: false,
    },
    {
      meets: "a failed write of the latest file: the dated file holds the IDs, and the log says so",
      write: (filename) => (filename === "richmenu-ids-latest.json" ? reject(error) : filename),
      tried: ["richmenu-ids-T.json", "richmenu-ids-latest.json"],
      tail: () => [
        "Created 6: rm-6",
        `履歴保存: ${OUTPUT_FOLDER}/richmenu-ids-T.json`,
        notSavedLine("richmenu-ids-latest.json", error),
        "richmenu-ids-latest.jsonは今回のIDに更新されていません。今回のIDは上の履歴保存のファイルにあります。",
        KEEP_OLD,
      ],
      status: { text: "6種類の登録が完了し、世代別IDを保存しました。最新版のファイルは保存できませんでした。", className: "notice error" },
      saved: true,
    },
    {
      // WebKitGTK before 2.44 has none: the run's start must not lock the pre-check for good
      meets: "an engine without Promise.withResolvers: the run goes through",
      before: (page) => page.evaluate(() => delete Promise.withResolvers),
      write: (filename) => filename,
      tried: ["richmenu-ids-T.json", "richmenu-ids-latest.json"],
      tail: () => [
        "Created 6: rm-6",
        `履歴保存: ${OUTPUT_FOLDER}/richmenu-ids-T.json`,
        `最新版: ${OUTPUT_FOLDER}/richmenu-ids-latest.json`,
        KEEP_OLD,
      ],
      status: { text: COMPLETE_STATUS, className: "notice ok" },
      saved: true,
    },
  ];
  for (const c of cases) {
    test(c.meets, async () => {
      const { page, calls, names } = await browser.open({
        bridge: lineBackend({ write_output_file: ({ filename }) => c.write(filename) && `${OUTPUT_FOLDER}/${filename}` }),
      });
      await prepare(page);
      await c.before?.(page);
      await preCheck(page);
      await page.click("#registerButton");
      await page.waitForFunction(() => !document.getElementById("validateButton").disabled);
      const stamped = (text) => text.replace(/\d{14}/, "T");
      const lines = (await logLines(page)).map(stamped);
      assert.deepEqual(lines.slice(-c.tail().length), c.tail());
      assert.deepEqual(writes(calls).map((w) => stamped(w.filename)), c.tried);
      assert.deepEqual(await status(page), c.status);
      assert.deepEqual(await buttons(page), {
        validateButton: true, registerButton: false, downloadIdsButton: true, downloadBodiesButton: true,
      });
      // the notice comes with the run's end, after the status line
      assert.equal(await notice(page), c.saved ? null : unsavedNotice(6));
      if (c.saved) {
        // saved IDs hold no new run back
        await preCheck(page);
        await page.click("#registerButton");
        await page.waitForFunction(() => document.getElementById("logOutput").textContent.includes("Creating mirelva-"));
        await page.waitForFunction(() => !document.getElementById("validateButton").disabled);
        assert.equal(names().filter((n) => n === "create_rich_menu").length, 12);
        return;
      }
      await page.getByRole("button", { name: "閉じる", exact: true }).click();
      await page.click("#downloadIdsButton");
      await waitForLastLine(page, "Saved: /home/operator/Desktop/richmenu-ids.json");
      assert.deepEqual(JSON.parse(calls.at(-1).args.contents).map((r) => r.uploadStatus), Array(6).fill("ready"));
    });
  }

  test("a cancelled or failed export changes no button", async () => {
    const { page } = await browser.open({
      bridge: lineBackend({ save_output_file_dialog: () => null }),
    });
    await prepare(page);
    const lines = await completeRun(page);
    await page.click("#downloadIdsButton");
    await page.waitForFunction(() => document.getElementById("actionStatus").textContent === "保存をキャンセルしました");
    assert.deepEqual(await status(page), { text: "保存をキャンセルしました", className: "notice" });
    assert.deepEqual(await logLines(page), lines);
    assert.equal((await buttons(page)).downloadIdsButton, true);
  });
});

test("without the bridge the run refuses to start and nothing is lost", async () => {
  const { page } = await browser.open({ bridge: false });
  await prepare(page);
  assert.deepEqual(await preCheck(page), [PRECHECK_OK]);
  await page.click("#registerButton");
  const lines = await waitForLastLine(
    page,
    "The shell's command bridge is not available. Install the latest build again.",
  );
  assert.equal(lines.length, 1);
  assert.deepEqual(await status(page), { text: "Registering rich menus...", className: "notice" });
  const state = await buttons(page);
  assert.deepEqual([state.registerButton, state.downloadIdsButton, state.downloadBodiesButton], [false, false, false]);

  // only a run enables the exports; forced open, one falls back to a browser download
  await page.$eval("#downloadBodiesButton", (b) => (b.disabled = false));
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#downloadBodiesButton")]);
  assert.equal(download.suggestedFilename(), "richmenu-bodies.json");
  const chunks = [];
  for await (const chunk of await download.createReadStream()) chunks.push(chunk);
  assert.equal(Buffer.concat(chunks).toString("utf8"), "[]");
  assert.deepEqual(await status(page), { text: "Saved: richmenu-bodies.json", className: "notice ok" });
  assert.deepEqual(await logLines(page), lines);
});
