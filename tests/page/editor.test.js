// The editor as the operator meets it: the first view, the image checks, the
// action cards with their per-status overrides, and the page without a shell.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { MENU_PNG, chooseImage, makeJpeg, makePng, useBrowser } from "./harness.js";

const browser = useBrowser();

const previewBoxes = (page) =>
  page.$$eval("#templatePreview .preview-box", (boxes) =>
    boxes.map((b) => ({
      text: b.textContent,
      left: b.style.left,
      top: b.style.top,
      width: b.style.width,
      height: b.style.height,
    })),
  );

const previewTexts = async (page) => (await previewBoxes(page)).map((b) => b.text);

const actionCards = (page) =>
  page.$$eval("#actionList .action-card", (cards) =>
    cards.map((card) => ({
      className: card.className,
      heading: card.querySelector("h3").textContent,
      toggle: card.querySelector("[data-action-override]")?.checked ?? null,
      toggleText: card.querySelector(".override-toggle")?.textContent ?? null,
      type: card.querySelector("[data-action-type]").value,
      label: card.querySelector("[data-action-label]").value,
      value: card.querySelector("[data-action-value]").value,
      disabled: card.querySelector("[data-action-type]").disabled,
    })),
  );

async function setAction(page, letter, { type, label, value }) {
  if (type !== undefined) await page.selectOption(`[data-action-type="${letter}"]`, type);
  if (label !== undefined) await page.fill(`[data-action-label="${letter}"]`, label);
  if (value !== undefined) await page.fill(`[data-action-value="${letter}"]`, value);
}

const isRegisterDisabled = (page) => page.$eval("#registerButton", (b) => b.disabled);

test("the first view: lists, six image cards, six empty action cards and the preview", async () => {
  const { page, errors, close } = await browser.open();
  assert.equal(await page.textContent("#runtimeStatus"), "Runtime: the shell's command bridge is available.");
  assert.deepEqual(
    await page.$$eval("#templateSelect option", (os) => os.map((o) => [o.value, o.textContent])),
    [["abc_def", "ABC / DEF"], ["abc_de", "ABC / DE"], ["ab_cde", "AB / CDE"]],
  );
  assert.equal(await page.inputValue("#templateSelect"), "abc_def");
  assert.equal(await page.inputValue("#previewImageSelect"), "0");
  assert.equal(await page.inputValue("#actionScopeSelect"), "common");

  assert.deepEqual(
    await page.$$eval("#imageList .image-card", (cards) =>
      cards.map((c) => [
        c.tagName,
        c.querySelector("h3").textContent,
        c.querySelector("input[type=file]").accept,
        c.querySelector("input").dataset.image,
        c.querySelector("p.status").dataset.status,
        c.querySelector("p.status").textContent,
      ]),
    ),
    [0, 1, 2, 3, 4, 5].map((i) => ["SECTION", `ステータス${i + 1}`, "image/png,image/jpeg", `${i}`, `${i}`, "未選択"]),
  );

  const cards = await actionCards(page);
  assert.deepEqual(
    cards.map((c) => [c.className, c.heading, c.toggle, c.type, c.label, c.value, c.disabled]),
    ["A", "B", "C", "D", "E", "F"].map((l) => ["action-card", l, null, "none", "", "", false]),
  );
  assert.deepEqual(
    await page.$$eval('[data-action-type="A"] option', (os) => os.map((o) => [o.value, o.textContent])),
    [
      ["none", "設定なし"],
      ["link", "リンク(URL)"],
      ["phone", "電話番号"],
      ["coupon", "クーポン"],
      ["text", "テキスト"],
      ["shopCard", "ショップカード"],
    ],
  );
  assert.deepEqual(
    await page.$$eval("#actionList input", (is) => [...new Set(is.map((i) => i.placeholder))]),
    ["ラベル(20文字以内)", "URL / 電話番号 / テキスト"],
  );

  // percentages of the 2500 x 1686 image, unrounded
  assert.deepEqual(await previewBoxes(page), [
    { text: "A\n設定なし", left: "0%", top: "0%", width: "33.32%", height: "50%" },
    { text: "B\n設定なし", left: "33.32%", top: "0%", width: "33.36%", height: "50%" },
    { text: "C\n設定なし", left: "66.68%", top: "0%", width: "33.32%", height: "50%" },
    { text: "D\n設定なし", left: "0%", top: "50%", width: "33.32%", height: "50%" },
    { text: "E\n設定なし", left: "33.32%", top: "50%", width: "33.36%", height: "50%" },
    { text: "F\n設定なし", left: "66.68%", top: "50%", width: "33.32%", height: "50%" },
  ]);
  // the boxes sit inside the preview area and tile it
  const geometry = await page.$eval("#templatePreview", (area) => {
    const frame = area.getBoundingClientRect();
    const boxes = [...area.children].map((b) => b.getBoundingClientRect());
    return { frame: [frame.width, frame.height], lastBox: [boxes[5].right - frame.left, boxes[5].bottom - frame.top] };
  });
  assert.ok(geometry.frame[1] >= 170);
  assert.ok(Math.abs(geometry.lastBox[0] - geometry.frame[0]) <= 2 && Math.abs(geometry.lastBox[1] - geometry.frame[1]) <= 2);

  assert.deepEqual(
    await page.$$eval("#registerButton, #downloadIdsButton, #downloadBodiesButton", (bs) => bs.map((b) => b.disabled)),
    [true, true, true],
  );
  assert.deepEqual(errors, []);
  await close();
});

describe("the image check of one status", () => {
  const cases = [
    {
      name: "a PNG of the menu size passes",
      file: { name: "a.png", mimeType: "image/png", buffer: MENU_PNG },
      expect: `OK: 2500x1686, ${MENU_PNG.length} bytes`,
    },
    {
      name: "a file of exactly 1 MiB passes",
      file: { name: "big.png", mimeType: "image/png", buffer: makePng(2500, 1686, { totalBytes: 1048576 }) },
      expect: "OK: 2500x1686, 1048576 bytes",
    },
    {
      name: "one byte over 1 MiB fails with the byte count, before any decode",
      file: { name: "big.png", mimeType: "image/png", buffer: makePng(10, 10, { totalBytes: 1048577 }) },
      expect: "ステータス3: 1048577 bytesです。1MB以下にしてください",
      error: true,
    },
    {
      name: "a type other than PNG or JPEG wins over a .png name",
      file: { name: "a.png", mimeType: "image/gif", buffer: makePng(10, 10, { totalBytes: 1048577 }) },
      expect: "ステータス3: JPGまたはPNGを選択してください",
      error: true,
    },
    {
      name: "one pixel too high",
      file: { name: "tall.png", mimeType: "image/png", buffer: makePng(2500, 1687) },
      expect: "ステータス3: 2500x1687です。2500x1686にしてください",
      error: true,
    },
    {
      name: "bytes that do not decode give the decoder's own message",
      file: { name: "broken.png", mimeType: "image/png", buffer: Buffer.from("not an image") },
      error: true,
    },
  ];

  test("messages and OK texts", async () => {
    const { page, close } = await browser.open();
    for (const c of cases) {
      const text = await chooseImage(page, 2, c.file);
      if (c.expect !== undefined) assert.equal(text, c.expect, c.name);
      else assert.ok(text.length > 0 && !text.startsWith("OK"), c.name);
      const className = await page.getAttribute('[data-status="2"]', "class");
      assert.equal(className, c.error ? "status error" : "status ok", c.name);
    }
    await close();
  });

  test("a JPEG without a type counts by its .JPEG name; clearing the input asks for an image", async () => {
    const { page, close } = await browser.open();
    const jpeg = await makeJpeg(page, 2500, 1686);
    assert.equal(
      await chooseImage(page, 0, { name: "MENU.JPEG", mimeType: "", buffer: jpeg }),
      `OK: 2500x1686, ${jpeg.length} bytes`,
    );
    assert.equal(await chooseImage(page, 0, null), "ステータス1の画像を選択してください");
    assert.equal(await page.getAttribute('[data-status="0"]', "class"), "status error");
    // the failed check leaves the preview alone; its next redraw has no image
    await page.selectOption("#previewImageSelect", "1");
    await page.selectOption("#previewImageSelect", "0");
    assert.equal(await page.$eval("#templatePreview", (a) => a.style.backgroundImage), "none");
    await close();
  });

  test("a check that ends after the file was replaced does not overwrite the newer result", async () => {
    const { page, close } = await browser.open();
    await page.evaluate(async (png) => {
      const input = document.querySelector('input[data-image="2"]');
      const choose = (file) => {
        const transfer = new DataTransfer();
        transfer.items.add(file);
        input.files = transfer.files;
        input.dispatchEvent(new Event("change", { bubbles: true }));
      };
      const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
      const slow = new File([bytes], "menu.png", { type: "image/png" });
      choose(slow);
      choose(new File(["GIF89a"], "menu.gif", { type: "image/gif" }));
      // Outlast the first file's check: the page began decoding it before this
      // decode of it, which takes about 20 ms, and writes its status right after.
      (await createImageBitmap(slow)).close();
      await new Promise((resolve) => setTimeout(resolve, 300));
    }, MENU_PNG.toString("base64"));
    assert.equal(await page.textContent('[data-status="2"]'), "ステータス3: JPGまたはPNGを選択してください");
    assert.equal(await page.inputValue("#previewImageSelect"), "0");
    await close();
  });

  test("a passed check moves the preview to its status; a failed one does not", async () => {
    const { page, close } = await browser.open();
    await chooseImage(page, 4, { name: "five.png", mimeType: "image/png", buffer: MENU_PNG });
    assert.equal(await page.inputValue("#previewImageSelect"), "4");
    const background = await page.$eval("#templatePreview", (a) => a.style.backgroundImage);
    assert.match(background, /^url\("blob:/);

    await chooseImage(page, 1, { name: "two.png", mimeType: "image/png", buffer: makePng(100, 100) });
    assert.equal(await page.inputValue("#previewImageSelect"), "4");
    assert.equal(await page.$eval("#templatePreview", (a) => a.style.backgroundImage), background);
    // the failed image still shows when its status is previewed
    await page.selectOption("#previewImageSelect", "1");
    assert.match(await page.$eval("#templatePreview", (a) => a.style.backgroundImage), /^url\("blob:/);
    await page.selectOption("#previewImageSelect", "0");
    assert.equal(await page.$eval("#templatePreview", (a) => a.style.backgroundImage), "none");
    await close();
  });
});

describe("actions and per-status overrides", () => {
  test("ticking copies the common action, editing changes only that status, unticking restores", async () => {
    const { page, close } = await browser.open();
    await setAction(page, "A", { type: "link", label: "予約", value: "https://example.com/" });
    assert.deepEqual((await previewTexts(page))[0], "A\n予約");

    await page.selectOption("#actionScopeSelect", "1");
    assert.equal(await page.inputValue("#previewImageSelect"), "1");
    let [a] = await actionCards(page);
    assert.deepEqual(a, {
      className: "action-card is-inherited",
      heading: "A",
      toggle: false,
      toggleText: "ステータス2だけ変更する",
      type: "link",
      label: "予約",
      value: "https://example.com/",
      disabled: true,
    });

    await page.check('[data-action-override="A"]');
    [a] = await actionCards(page);
    assert.equal(a.className, "action-card is-overridden");
    assert.deepEqual([a.toggle, a.disabled, a.type, a.label, a.value], [true, false, "link", "予約", "https://example.com/"]);
    assert.equal((await previewTexts(page))[0], "A\n予約");

    await setAction(page, "A", { label: "電話する", type: "phone", value: "03-1234-5678" });
    assert.equal((await previewTexts(page))[0], "A\n電話する");
    await page.selectOption("#previewImageSelect", "0");
    assert.equal((await previewTexts(page))[0], "A\n予約");
    await page.selectOption("#previewImageSelect", "1");

    await page.uncheck('[data-action-override="A"]');
    [a] = await actionCards(page);
    assert.deepEqual([a.className, a.disabled, a.type, a.label], ["action-card is-inherited", true, "link", "予約"]);
    assert.equal((await previewTexts(page))[0], "A\n予約");
    // the override's texts are gone: ticking again copies the common action anew
    await page.check('[data-action-override="A"]');
    assert.equal((await actionCards(page))[0].label, "予約");

    // back to the common scope: the preview stays on status 2
    await page.selectOption("#actionScopeSelect", "common");
    assert.equal(await page.inputValue("#previewImageSelect"), "1");
    assert.equal((await actionCards(page))[0].className, "action-card");
    await close();
  });

  test("type none in an override takes the box out of that status only", async () => {
    const { page, close } = await browser.open();
    await setAction(page, "B", { type: "text", label: "", value: "こんにちは" });
    await page.selectOption("#actionScopeSelect", "2");
    await page.check('[data-action-override="B"]');
    await setAction(page, "B", { type: "none" });
    assert.equal((await previewTexts(page))[1], "B\n設定なし");
    await page.selectOption("#previewImageSelect", "3");
    // an empty label shows the type's name
    assert.equal((await previewTexts(page))[1], "B\nテキスト");
    await close();
  });

  test("a template without F keeps F's action until an edit in the common scope", async () => {
    const { page, close } = await browser.open();
    await setAction(page, "F", { type: "coupon", label: "クーポン券", value: "https://example.com/c" });
    await page.selectOption("#templateSelect", "abc_de");
    assert.deepEqual(
      (await actionCards(page)).map((c) => c.heading),
      ["A", "B", "C", "D", "E"],
    );
    assert.deepEqual(await previewBoxes(page).then((bs) => bs.map((b) => [b.text, b.left, b.width]).slice(3)), [
      ["D\n設定なし", "0%", "50%"],
      ["E\n設定なし", "50%", "50%"],
    ]);
    await page.selectOption("#templateSelect", "abc_def");
    assert.deepEqual((await actionCards(page))[5], {
      className: "action-card",
      heading: "F",
      toggle: null,
      toggleText: null,
      type: "coupon",
      label: "クーポン券",
      value: "https://example.com/c",
      disabled: false,
    });

    await page.selectOption("#templateSelect", "abc_de");
    await setAction(page, "A", { label: "x" });
    await page.selectOption("#templateSelect", "abc_def");
    const f = (await actionCards(page))[5];
    assert.deepEqual([f.type, f.label, f.value], ["none", "", ""]);
    await close();
  });

  test("texts with markup characters show and stay as typed", async () => {
    const { page, close } = await browser.open();
    const label = `<b>&amp; "quoted" 'single'</b>`;
    const value = `https://example.com/?a=1&b=<2>"`;
    await setAction(page, "C", { type: "link", label, value });
    assert.equal((await previewTexts(page))[2], `C\n${label}`);
    // rebuild the cards from the state: the fields hold the texts exactly
    await page.selectOption("#actionScopeSelect", "0");
    await page.selectOption("#actionScopeSelect", "common");
    const c = (await actionCards(page))[2];
    assert.deepEqual([c.label, c.value], [label, value]);
    assert.equal(await page.$$eval("#actionList b, #templatePreview b", (els) => els.length), 0);
    await close();
  });

  test("every edit withdraws a passed pre-check; preview and scope lists do not", async () => {
    const { page, close } = await browser.open();
    const edits = [
      ["template", () => page.selectOption("#templateSelect", "ab_cde")],
      ["action", () => page.fill('[data-action-label="A"]', "x")],
      ["image", () => chooseImage(page, 0, { name: "a.png", mimeType: "image/png", buffer: MENU_PNG })],
      ["token", () => page.fill("#tokenInput", "abc")],
      ["chat bar", () => page.fill("#chatBarTextInput", "メニュー")],
    ];
    const makeReady = () => page.$eval("#registerButton", (b) => {
      b.disabled = false;
      b.classList.add("register-ready");
    });
    for (const [name, edit] of edits) {
      await makeReady();
      await edit();
      assert.equal(await isRegisterDisabled(page), true, name);
      assert.equal(await page.$eval("#registerButton", (b) => b.classList.contains("register-ready")), false, name);
    }
    await makeReady();
    await page.selectOption("#previewImageSelect", "3");
    await page.selectOption("#actionScopeSelect", "2");
    assert.equal(await isRegisterDisabled(page), false);
    await close();
  });
});

test("without the shell the page draws itself and the editor works", async () => {
  const { page, errors, close } = await browser.open({ bridge: false });
  assert.equal(
    await page.textContent("#runtimeStatus"),
    "Runtime: the shell's command bridge is NOT available. Reinstall the latest build.",
  );
  assert.equal((await actionCards(page)).length, 6);
  await setAction(page, "A", { type: "link", label: "ホーム", value: "https://example.com/" });
  assert.equal((await previewTexts(page))[0], "A\nホーム");
  assert.equal(
    await chooseImage(page, 0, { name: "a.png", mimeType: "image/png", buffer: MENU_PNG }),
    `OK: 2500x1686, ${MENU_PNG.length} bytes`,
  );
  assert.deepEqual(errors, []);
  await close();
});
