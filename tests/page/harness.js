// Browser harness for the page tests: serves src/ on 127.0.0.1, drives Debian's
// Chromium headless through playwright-core and stands in for the shell's
// command bridge with a scripted one that records every call.
import { after, before } from "node:test";
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { makePng } from "./png.js";

export { makePng };

const SRC_DIR = fileURLToPath(new URL("../../src/", import.meta.url));

const CONTENT_TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".png": "image/png",
  ".json": "application/json",
  ".svg": "image/svg+xml",
};

const CHROMIUM_ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

/** Serves the page folder read-only; answers 404 for anything outside it. */
export async function serveSrc(root = SRC_DIR) {
  const server = createServer(async (req, res) => {
    const path = decodeURIComponent(new URL(req.url, "http://x").pathname);
    const file = normalize(join(root, path === "/" ? "/index.html" : path));
    if (!file.startsWith(normalize(root + sep))) {
      res.writeHead(404).end();
      return;
    }
    try {
      const body = await readFile(file);
      res.writeHead(200, {
        "content-type": CONTENT_TYPES[extname(file)] ?? "application/octet-stream",
        "cache-control": "no-store",
      });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return { url: `http://127.0.0.1:${port}/`, close: () => new Promise((r) => server.close(r)) };
}

export function launchBrowser() {
  // launch() gives every browser a fresh, temporary profile of its own.
  return chromium.launch({ executablePath: "/usr/bin/chromium", args: CHROMIUM_ARGS, headless: true });
}

/** A promise the test settles by hand, for a command answer that is still pending. */
export function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/** Turns a handler's value into the rejection text the shell gives: a plain string. */
export class Rejection extends Error {}
export const reject = (text) => {
  throw new Rejection(text);
};

// Installed before the page's scripts. The page-side half sends each call as one
// JSON text (as the real shim does), so a typed array or a lost member shows up
// in what the test sees, and turns a failed answer back into a rejected text.
function installBridge() {
  globalThis.__SHELL__ = {
    core: {
      invoke(name, args) {
        const sent = args === undefined ? undefined : JSON.stringify(args);
        return globalThis.__bridgeCall(name, sent).then((answer) =>
          answer.ok ? answer.value : Promise.reject(answer.error),
        );
      },
    },
  };
}

/**
 * Sets up one browser and one server for the whole test file, and gives
 * `open()`, which loads the page anew for one test. Two pages are kept for the
 * file, one with the bridge and one without, and reloaded for every test: a
 * new page costs far more than a reload.
 *
 * open({ bridge }) where bridge is
 *   - false: no bridge at all (the page outside the shell);
 *   - an object from command name to an answer: a value, or a function
 *     (args, call) => value | Promise; a function may call reject(text) or
 *     return a deferred's promise. A name missing from it is rejected with the
 *     shell's "Command ... not found".
 */
export function useBrowser() {
  let server;
  let browser;
  const pages = new Map();
  let session;

  before(async () => {
    [server, browser] = await Promise.all([serveSrc(), launchBrowser()]);
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  async function answer(name, sent) {
    const current = session;
    const args = sent === undefined ? undefined : JSON.parse(sent);
    const call = { name, args };
    current.calls.push(call);
    try {
      const { bridge } = current;
      const scripted = Object.hasOwn(bridge, name) ? bridge[name] : reject(`Command ${name} not found`);
      const value = typeof scripted === "function" ? await scripted(args, call) : scripted;
      return { ok: true, value: value === undefined ? null : value };
    } catch (error) {
      return { ok: false, error: error instanceof Error ? error.message : String(error) };
    }
  }

  async function pageFor(withBridge, viewport) {
    if (!pages.has(withBridge)) {
      const context = await browser.newContext({ viewport, acceptDownloads: true });
      if (withBridge) {
        await context.exposeFunction("__bridgeCall", answer);
        await context.addInitScript(installBridge);
      }
      const page = await context.newPage();
      page.on("pageerror", (error) => session?.errors.push(error));
      // The page asks and tells only in its own dialogs: a box of the browser
      // (alert, confirm, prompt) is dismissed and counted as an error.
      page.on("dialog", (dialog) => {
        session?.errors.push(new Error(`the browser's ${dialog.type()} box: ${dialog.message()}`));
        return dialog.dismiss();
      });
      pages.set(withBridge, page);
    }
    const page = pages.get(withBridge);
    await page.setViewportSize(viewport);
    return page;
  }

  async function open({ bridge = {}, viewport = { width: 1180, height: 820 } } = {}) {
    const calls = [];
    const errors = [];
    session = { bridge: bridge || {}, calls, errors };
    const page = await pageFor(bridge !== false, viewport);
    await page.goto(server.url + "index.html");
    await page.waitForFunction(() => document.getElementById("runtimeStatus")?.textContent !== "Runtime: checking...");
    return {
      page,
      calls,
      errors,
      /** Names of the commands called so far, in order. */
      names: () => calls.map((c) => c.name),
      close: () => page.goto("about:blank"),
    };
  }

  return { open };
}

// ---- image fixtures ----

/** A JPEG of the given size, encoded by the browser's canvas. */
export async function makeJpeg(page, width, height) {
  const base64 = await page.evaluate(
    async ([w, h]) => {
      const canvas = new OffscreenCanvas(w, h);
      const g = canvas.getContext("2d");
      g.fillStyle = "#3a7";
      g.fillRect(0, 0, w, h);
      const blob = await canvas.convertToBlob({ type: "image/jpeg", quality: 0.8 });
      const bytes = new Uint8Array(await blob.arrayBuffer());
      let text = "";
      for (const b of bytes) text += String.fromCharCode(b);
      return btoa(text);
    },
    [width, height],
  );
  return Buffer.from(base64, "base64");
}

export const MENU_PNG = makePng(2500, 1686);

/**
 * Chooses a file for one status's image input (index 0 to 5), waits until its
 * check has written the card's status and gives that text. `file` is
 * { name, mimeType, buffer }, or null to clear the input.
 */
export async function chooseImage(page, index, file) {
  const status = page.locator(`#imageList [data-status="${index}"]`);
  // Blank the card's status first, so that the wait below sees the handler's
  // own write even when it repeats the previous text.
  await status.evaluate((el) => {
    el.className = "status";
    el.textContent = "";
  });
  await page.locator(`#imageList input[data-image="${index}"]`).setInputFiles(file ? [file] : []);
  await page.waitForFunction(
    (el) => el.classList.contains("ok") || el.classList.contains("error"),
    await status.elementHandle(),
  );
  return status.textContent();
}

/** Chooses a valid 2500 x 1686 PNG for every status. */
export async function chooseAllImages(page, { buffer = MENU_PNG } = {}) {
  for (let i = 0; i < 6; i++) {
    await chooseImage(page, i, { name: `status-${i + 1}.png`, mimeType: "image/png", buffer });
  }
}
