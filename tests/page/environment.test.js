// The environment check and the full test as an operator runs them: the lines
// of the environment log, the badge, the calls that reach the backend and the
// generated test image.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { reject, useBrowser } from "./harness.js";

const browser = useBrowser();

const TOKEN = "channel-token-abc";
const WRITE_PATH = "/home/op/Documents/MirelvaLineTool/environment-check.json";
const CONNECTIVITY = "api.line.me: HTTP 401, api-data.line.me: HTTP 404";
const STOP_LINE = "処理を停止しました。上のNG項目と「次にやること」を確認してください。";
const CLEARED = "チェック項目クリア";

const envLines = (page) => page.$eval("#envCheckOutput", (el) => el.textContent.split("\n").slice(0, -1));
const badgeShown = (page) => page.$eval("#envCheckClearStatus", (el) => !el.hidden && getComputedStyle(el).display !== "none");

/** Clicks a button and waits for the environment log's last line to be `lastLine`. */
async function run(page, buttonId, lastLine) {
  // the full test's button sits inside the disclosure, which starts closed
  if (!(await page.$eval("#envCheckDetails", (details) => details.open))) {
    await page.click("#envCheckDetails > summary");
  }
  await page.click(`#${buttonId}`);
  await page.waitForFunction(
    (line) => document.querySelector("#envCheckOutput").textContent.endsWith(`${line}\n`),
    lastLine,
  );
  return envLines(page);
}

const checkBridge = (overrides = {}) => ({
  write_output_file: () => WRITE_PATH,
  check_line_connectivity: () => CONNECTIVITY,
  list_rich_menus: () => ({ richmenus: [] }),
  ...overrides,
});

describe("environment check", () => {
  it("writes eight lines with a token, the record file and the badge, and leaves the registration side alone", async () => {
    const { page, calls, names, close } = await browser.open({ bridge: checkBridge() });
    await page.fill("#tokenInput", `  ${TOKEN}\n`);
    const before = await page.$eval("#actionStatus", (el) => [el.textContent, el.className]);
    const lines = await run(page, "envCheckButton", CLEARED);

    assert.equal(lines.length, 8);
    assert.deepEqual(lines.slice(0, 3), [
      "環境チェックを開始します。",
      "OK: アプリ本体の機能呼び出しが使えます。",
      `OK: 保存先に書き込みできます: ${WRITE_PATH}`,
    ]);
    const imageLine = lines[3].match(/^OK: 画像処理ができます: 2500x1686, (\d+) bytes$/);
    assert.ok(imageLine, lines[3]);
    assert.ok(Number(imageLine[1]) > 0 && Number(imageLine[1]) <= 1024 * 1024);
    assert.deepEqual(lines.slice(4), [
      `OK: LINE APIへの通信経路があります: ${CONNECTIVITY}`,
      "OK: チャネルアクセストークンでLINE API認証できました。",
      "環境チェック完了です。",
      CLEARED,
    ]);
    assert.ok(await badgeShown(page));
    assert.ok(await page.$eval("#envCheckDetails", (d) => d.open));

    assert.deepEqual(names(), ["write_output_file", "check_line_connectivity", "list_rich_menus"]);
    const { filename, contents } = calls[0].args;
    assert.equal(filename, "environment-check.json");
    const record = JSON.parse(contents);
    assert.deepEqual(Object.keys(record), ["checkedAt", "app"]);
    assert.equal(record.app, "Mirelva LINE Tool");
    assert.match(record.checkedAt, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    assert.equal(contents, JSON.stringify(record, null, 2));
    assert.deepEqual(calls[2].args, { token: TOKEN });

    assert.ok(!lines.join("\n").includes(TOKEN), "the token never reaches the log");
    assert.deepEqual(await page.$eval("#actionStatus", (el) => [el.textContent, el.className]), before);
    assert.equal(await page.$eval("#logOutput", (el) => el.textContent), "");
    await close();
  });

  it("skips the token check when the token box holds only blanks, in nine lines", async () => {
    const { page, names, close } = await browser.open({ bridge: checkBridge() });
    await page.fill("#tokenInput", " \u3000\t");
    const lines = await run(page, "envCheckButton", CLEARED);
    assert.equal(lines.length, 9);
    assert.deepEqual(lines.slice(5), [
      "SKIP: チャネルアクセストークン未入力のため、認証チェックは省略しました。",
      "次にやること: 契約先のLINE公式アカウントでMessaging APIを有効化し、チャネルアクセストークンを貼り付けて再チェックしてください。",
      "環境チェック完了です。",
      CLEARED,
    ]);
    assert.ok(await badgeShown(page));
    assert.deepEqual(names(), ["write_output_file", "check_line_connectivity"]);
    await close();
  });

  it("stops at a failed write before any later step", async () => {
    const error = "ドキュメントフォルダが見つかりません: permission denied";
    const { page, names, close } = await browser.open({
      bridge: checkBridge({ write_output_file: () => reject(error) }),
    });
    await page.fill("#tokenInput", TOKEN);
    assert.deepEqual(await run(page, "envCheckButton", STOP_LINE), [
      "環境チェックを開始します。",
      "OK: アプリ本体の機能呼び出しが使えます。",
      "NG: 保存先フォルダへの書き込み",
      `エラー内容: ${error}`,
      "次にやること: ドキュメントフォルダの書き込み権限と、同期・セキュリティソフトの保護設定を確認してください。",
      STOP_LINE,
    ]);
    assert.deepEqual(names(), ["write_output_file"]);
    assert.equal(await badgeShown(page), false);
    await close();
  });

  it("stops at the image step when the engine cannot draw or encode the test image", async () => {
    const cases = [
      { what: "no drawing context", breakCanvas: () => { HTMLCanvasElement.prototype.getContext = () => null; } },
      { what: "no PNG", breakCanvas: () => { HTMLCanvasElement.prototype.toBlob = (done) => done(null); } },
    ];
    for (const c of cases) {
      const { page, names, close } = await browser.open({ bridge: checkBridge() });
      await page.evaluate(c.breakCanvas);
      const lines = await run(page, "envCheckButton", STOP_LINE);
      assert.deepEqual(lines.slice(3, 5), ["NG: 画像生成・画像サイズ確認", "エラー内容: テスト画像の生成に失敗しました"], c.what);
      assert.deepEqual(names(), ["write_output_file"], c.what);
      await close();
    }
  });

  it("reports a rejected token after the record was written, and hides the badge of the run before", async () => {
    const error = 'LINE API error 401: {"message":"Authentication failed"}';
    let tokenAccepted = true;
    const { page, names, close } = await browser.open({
      bridge: checkBridge({ list_rich_menus: () => (tokenAccepted ? { richmenus: [] } : reject(error)) }),
    });
    await page.fill("#tokenInput", TOKEN);
    await run(page, "envCheckButton", CLEARED);
    assert.ok(await badgeShown(page));

    tokenAccepted = false;
    const lines = await run(page, "envCheckButton", STOP_LINE);
    assert.deepEqual(lines.slice(5), [
      "NG: チャネルアクセストークン認証",
      `エラー内容: ${error}`,
      "次にやること: LINE DevelopersでMessaging APIチャネルの長期チャネルアクセストークンを再確認してください。別アカウントのトークン、期限切れ、コピー漏れがないか見直してください。",
      STOP_LINE,
    ]);
    assert.equal(await badgeShown(page), false);
    assert.deepEqual(names().slice(3), ["write_output_file", "check_line_connectivity", "list_rich_menus"]);
    await close();
  });

  it("names both hosts in the advice when the probe fails", async () => {
    const { page, close } = await browser.open({
      bridge: checkBridge({ check_line_connectivity: () => reject("Timeout was reached") }),
    });
    const lines = await run(page, "envCheckButton", STOP_LINE);
    assert.deepEqual(lines.slice(4), [
      "NG: LINE APIへの通信",
      "エラー内容: Timeout was reached",
      "次にやること: インターネット接続、社内ネットワーク制限、ファイアウォール、ウイルス対策ソフトで api.line.me / api-data.line.me がブロックされていないか確認してください。",
      STOP_LINE,
    ]);
    await close();
  });
});

describe("full test", () => {
  const MENU_ID = "richmenu-0123456789abcdef";

  const smokeBridge = (overrides = {}) => ({
    create_rich_menu: () => MENU_ID,
    upload_rich_menu_image: () => null,
    delete_rich_menu: () => null,
    ...overrides,
  });

  it("creates, fills and deletes one throw-away menu in nine lines", async () => {
    const { page, calls, names, close } = await browser.open({ bridge: smokeBridge() });
    await page.fill("#tokenInput", ` ${TOKEN} `);
    const lines = await run(page, "fullSmokeTestButton", CLEARED);

    assert.equal(lines.length, 9);
    assert.equal(lines[0], "フル疎通テストを開始します。テスト用リッチメニューを1件作成し、画像アップロード後に削除します。");
    const name = lines[1].match(/^Creating (mirelva-env-test-\d{14})\.\.\.$/)?.[1];
    assert.ok(name, lines[1]);
    const size = Number(lines[3].match(/^Uploading test image\.\.\. (\d+) bytes$/)?.[1]);
    assert.ok(size > 0 && size <= 1024 * 1024, lines[3]);
    assert.deepEqual([lines[2], ...lines.slice(4)], [
      `OK: リッチメニュー作成: ${MENU_ID}`,
      "OK: 画像アップロード完了",
      "Deleting test rich menu...",
      "OK: テスト用リッチメニューを削除しました。",
      "フル疎通テスト完了です。このPC・トークン・LINE APIで作成から削除まで通ります。",
      CLEARED,
    ]);
    assert.ok(await badgeShown(page));

    assert.deepEqual(names(), ["create_rich_menu", "upload_rich_menu_image", "delete_rich_menu"]);
    const [create, upload, remove] = calls.map((c) => c.args);
    assert.deepEqual(create, {
      token: TOKEN,
      body: {
        size: { width: 2500, height: 1686 },
        selected: true,
        name,
        chatBarText: "Test",
        areas: [{
          bounds: { x: 0, y: 0, width: 833, height: 843 },
          action: { type: "uri", label: "テスト", uri: "https://example.com/" },
        }],
      },
    });
    assert.deepEqual(remove, { token: TOKEN, richMenuId: MENU_ID, rich_menu_id: MENU_ID });
    assert.equal(upload.richMenuId, MENU_ID);
    assert.equal(upload.contentType, "image/png");
    assert.equal(upload.imageBytes.length, size);
    assert.deepEqual(upload.imageBytes.slice(0, 8), [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

    // the uploaded image as drawn: background, band and dark text pixels
    const drawn = await page.evaluate(async (bytes) => {
      const bitmap = await createImageBitmap(new Blob([new Uint8Array(bytes)], { type: "image/png" }));
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const g = canvas.getContext("2d");
      g.drawImage(bitmap, 0, 0);
      const pixel = (x, y) => [...g.getImageData(x, y, 1, 1).data.slice(0, 3)];
      const hasDark = (x, y, w, h) => {
        const { data } = g.getImageData(x, y, w, h);
        for (let i = 0; i < data.length; i += 4) if (data[i] < 80 && data[i + 1] < 90) return true;
        return false;
      };
      return {
        size: [bitmap.width, bitmap.height],
        background: pixel(2400, 1600),
        band: [pixel(5, 5), pixel(2495, 175)],
        belowBand: pixel(2495, 185),
        title: hasDark(160, 320, 900, 110),
        subtitle: hasDark(160, 500, 1500, 70),
        leftOfText: hasDark(0, 300, 150, 300),
      };
    }, upload.imageBytes);
    assert.deepEqual(drawn, {
      size: [2500, 1686],
      background: [247, 250, 247],
      band: [[6, 199, 85], [6, 199, 85]],
      belowBand: [247, 250, 247],
      title: true,
      subtitle: true,
      leftOfText: false,
    });

    assert.ok(!lines.join("\n").includes(TOKEN));
    assert.equal(await page.$eval("#logOutput", (el) => el.textContent), "");
    assert.equal(await page.$eval("#registerButton", (b) => b.disabled), true);
    await close();
  });

  const failures = [
    {
      what: "an upload failure deletes the created menu in the clean-up",
      bridge: { upload_rich_menu_image: () => reject("LINE API error 500: upstream") },
      calls: ["create_rich_menu", "upload_rich_menu_image", "delete_rich_menu"],
      tail: [
        "NG: テスト画像アップロード",
        "エラー内容: LINE API error 500: upstream",
        "次にやること: api-data.line.meへの通信がブロックされていないか確認してください。画像アップロードだけ失敗する場合はネットワーク制限やウイルス対策ソフトの通信監視が原因になりやすいです。",
        "注意: テスト中にエラーが出たため、作成済みリッチメニューの削除を試みます。",
        STOP_LINE,
      ],
    },
    {
      what: "a failed delete is tried once more and then named for manual removal",
      bridge: { delete_rich_menu: () => reject("LINE API error 503: busy") },
      calls: ["create_rich_menu", "upload_rich_menu_image", "delete_rich_menu", "delete_rich_menu"],
      tail: [
        "Deleting test rich menu...",
        "NG: テスト用リッチメニュー削除",
        "エラー内容: LINE API error 503: busy",
        "次にやること: LINE Developersまたはこのアプリの「古いリッチメニュー削除」から、表示されたrichMenuIdを手動削除してください。",
        "注意: テスト中にエラーが出たため、作成済みリッチメニューの削除を試みます。",
        `削除に失敗しました。LINE Developersで手動削除してください: ${MENU_ID}`,
        "エラー内容: LINE API error 503: busy",
        "次にやること: このアプリの「古いリッチメニュー削除」またはLINE Developersから、上記richMenuIdを削除してください。",
        STOP_LINE,
      ],
    },
    {
      what: "a failed creation leaves nothing to clean up",
      bridge: { create_rich_menu: () => reject("LINE API error 400: invalid") },
      calls: ["create_rich_menu"],
      tail: [
        "NG: テスト用リッチメニュー作成",
        "エラー内容: LINE API error 400: invalid",
        "次にやること: チャネルアクセストークンが正しいか、Messaging APIが有効か、LINE Developersで対象チャネルを開いているか確認してください。",
        STOP_LINE,
      ],
    },
  ];
  for (const failure of failures) {
    it(failure.what, async () => {
      const { page, calls, names, close } = await browser.open({ bridge: smokeBridge(failure.bridge) });
      await page.fill("#tokenInput", TOKEN);
      const lines = await run(page, "fullSmokeTestButton", STOP_LINE);
      assert.deepEqual(lines.slice(-failure.tail.length), failure.tail);
      assert.deepEqual(names(), failure.calls);
      for (const call of calls.filter((c) => c.name === "delete_rich_menu")) {
        assert.equal(call.args.richMenuId, MENU_ID);
      }
      assert.equal(await badgeShown(page), false);
      await close();
    });
  }

  it("needs a token: two lines and no call", async () => {
    const { page, names, close } = await browser.open({ bridge: smokeBridge() });
    const lines = await run(page, "fullSmokeTestButton",
      "次にやること: LINE Developersで長期チャネルアクセストークンを発行し、1. LINE設定に貼り付けてください。");
    assert.deepEqual(lines, [
      "NG: フル疎通テストにはチャネルアクセストークンが必要です。",
      "次にやること: LINE Developersで長期チャネルアクセストークンを発行し、1. LINE設定に貼り付けてください。",
    ]);
    assert.deepEqual(names(), []);
    await close();
  });
});

describe("without the command bridge", () => {
  it("both runs write only the three failure lines of the bridge", async () => {
    const { page, close } = await browser.open({ bridge: false });
    await page.fill("#tokenInput", TOKEN);
    const advice = "次にやること: 最新版のアプリをインストールし直し、古いショートカットから起動していないか確認してください。";
    for (const [button, start] of [["envCheckButton", ["環境チェックを開始します。"]], ["fullSmokeTestButton", []]]) {
      const lines = await run(page, button, advice);
      assert.equal(lines.length, start.length + 3, button);
      assert.deepEqual(lines.slice(0, start.length), start);
      assert.equal(lines[start.length], "NG: アプリ本体の機能呼び出し");
      assert.match(lines[start.length + 1], /^エラー内容: .* が使えません。$/);
    }
    await close();
  });
});
