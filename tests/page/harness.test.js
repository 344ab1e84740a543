// The harness itself: image fixtures decode at their size, and the scripted
// bridge records calls and answers, rejects or waits as told.
import { test } from "node:test";
import assert from "node:assert/strict";
import { deferred, makeJpeg, makePng, reject, useBrowser } from "./harness.js";

const browser = useBrowser();

async function decodedSize(page, base64, type) {
  return page.evaluate(
    async ([data, mime]) => {
      const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes], { type: mime }));
      return [bitmap.width, bitmap.height];
    },
    [base64, type],
  );
}

test("image fixtures decode at the size they were made for", async () => {
  const { page, close } = await browser.open({ bridge: false });
  const padded = makePng(2500, 1686, { totalBytes: 1024 * 1024 });
  assert.equal(padded.length, 1024 * 1024);
  assert.deepEqual(await decodedSize(page, padded.toString("base64"), "image/png"), [2500, 1686]);
  assert.deepEqual(await decodedSize(page, makePng(3, 2).toString("base64"), "image/png"), [3, 2]);
  const jpeg = await makeJpeg(page, 2500, 1687);
  assert.deepEqual([...jpeg.subarray(0, 2)], [0xff, 0xd8]);
  assert.deepEqual(await decodedSize(page, jpeg.toString("base64"), "image/jpeg"), [2500, 1687]);
  await close();
});

test("the scripted bridge records calls and answers, rejects and waits", async () => {
  const later = deferred();
  const asked = deferred();
  const { page, calls, close } = await browser.open({
    bridge: {
      write_output_file: (args) => `/out/${args.filename}`,
      create_rich_menu: () => reject("LINE API error 400: bad"),
      list_rich_menus: () => {
        asked.resolve();
        return later.promise;
      },
    },
  });
  const results = page.evaluate(async () => {
    const invoke = globalThis.__SHELL__.core.invoke;
    const settle = (p) => p.then((value) => ({ value }), (error) => ({ error }));
    return Promise.all([
      settle(invoke("write_output_file", { filename: "a.json", contents: "[]" })),
      settle(invoke("create_rich_menu", { token: "t", body: {} })),
      settle(invoke("no_such_command")),
      settle(invoke("list_rich_menus", { token: "t" })),
    ]);
  });
  // the answer is given only once the call waits for it
  await asked.promise;
  later.resolve({ richmenus: [] });
  assert.deepEqual(await results, [
    { value: "/out/a.json" },
    { error: "LINE API error 400: bad" },
    { error: "Command no_such_command not found" },
    { value: { richmenus: [] } },
  ]);
  assert.deepEqual(
    calls.map((c) => c.name),
    ["write_output_file", "create_rich_menu", "no_such_command", "list_rich_menus"],
  );
  assert.deepEqual(calls[0].args, { filename: "a.json", contents: "[]" });
  assert.equal(calls[2].args, undefined);
  await close();
});

test("a page opened without the bridge has no shell globals", async () => {
  const { page, close } = await browser.open({ bridge: false });
  assert.equal(await page.evaluate(() => typeof globalThis.__SHELL__), "undefined");
  await close();
});
