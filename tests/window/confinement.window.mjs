// The window keeps the tool's page: nothing the operator drops onto it and
// nothing the page's script, a link or a server asks takes the main frame or a
// frame to another origin or opens a window, and no request leaves for that
// origin, while the page's own reload and its own addresses still load.
//
// The window runs on an X display of this test's own, so that the real drags
// (a file manager's drag played by drag_source, the pointer moved by xdotool)
// land on this window and on no other test's.
import { after, before, beforeEach, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFile, spawn } from "node:child_process";
import { mkdir, mkdtemp, rm, writeFile } from "node:fs/promises";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { promisify } from "node:util";
import { makePng } from "../page/png.js";
import { startDisplay } from "./desktop.mjs";
import { eventually, sleep } from "./poll.mjs";
import { WebDriver } from "./webdriver.mjs";

const launcher = process.env.WINDOW_TEST_LAUNCHER;
const dragSource = process.env.DRAG_SOURCE;
const run = promisify(execFile);
const PAGE = "app://localhost/index.html";
// How long a case waits to see that nothing happens: what a navigation or a
// menu that got through would need to show. Measured here, in both builds and
// beside eight parallel tests: a navigation to the page's own address loads in
// 0.3 to 0.6 s the first time and in under 0.1 s after, and the editing menu
// shows about 0.12 s after the page's contextmenu event.
const SETTLE_MS = 1000;

let home;
let display;
let env;
let driver;
let foreign;
let foreignOrigin;
let closedOrigin;

/** A web server of another origin: pages, a redirect, and the requests it saw. */
async function startForeignServer() {
  const requests = [];
  const server = createServer((request, response) => {
    requests.push(`${request.method} ${request.url}`);
    if (request.url === "/redirect") {
      response.writeHead(302, { location: "/landed" }).end();
      return;
    }
    response.setHeader("content-type", "text/html; charset=utf-8");
    response.end("<!doctype html><title>another origin</title>");
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { server, requests, origin: `http://127.0.0.1:${server.address().port}` };
}

/** An address on 127.0.0.1 where nothing listens. */
async function closedPortOrigin() {
  const server = createServer();
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return `http://127.0.0.1:${port}`;
}

/** The page anew, marked so that a replaced document shows. */
async function freshPage() {
  await driver.request("POST", `${driver.session}/url`, { url: PAGE });
  await driver.waitFor(() => document.getElementById("runtimeStatus")?.textContent.startsWith("Runtime: the shell"), {
    what: "the page to load",
  });
  await driver.execute(() => {
    window.sameDocument = true;
  });
}

/** What shows whether the page is still the one the operator worked in. */
async function pageState() {
  const state = await driver.execute(() => ({
    href: location.href,
    sameDocument: window.sameDocument === true,
    token: document.getElementById("tokenInput")?.value,
    chosenImages: [...document.querySelectorAll("#imageList input[type=file]")].map((input) => input.files.length),
    imageStatus: document.querySelector('#imageList [data-status="0"]')?.textContent,
  }));
  const windows = await driver.request("GET", `${driver.session}/window/handles`);
  return { ...state, windows: windows.length };
}

/** Asserts that the other origin's server has seen no request since it had seen `before`. */
function assertNothingReachedForeign(before) {
  assert.deepEqual(foreign.requests.slice(before), [], "the other origin's server saw no request");
}

const untouched = { href: PAGE, sameDocument: true, token: "typed token", chosenImages: [0, 0, 0, 0, 0, 0], imageStatus: "未選択", windows: 1 };

/** The screen position of the middle of the element, scrolled into view. */
async function screenPoint(selector) {
  const { stdout } = await run("xdotool", ["search", "--onlyvisible", "--name", "ミレルヴァ LINE設定ツール", "getwindowgeometry", "--shell"], { env });
  const origin = Object.fromEntries(stdout.trim().split("\n").map((line) => line.split("=")));
  const [x, y] = await driver.execute((s) => {
    const element = document.querySelector(s);
    element.scrollIntoView({ block: "center" });
    const box = element.getBoundingClientRect();
    return [box.left + box.width / 2, box.top + box.height / 2];
  }, selector);
  return [Math.round(Number(origin.X) + x), Math.round(Number(origin.Y) + y)];
}

/**
 * Drags `uri` from a window of its own at the screen's right edge and drops
 * it at (x, y), as an operator drags a file from a file manager. Gives the
 * drag source's report ("begin", "asked", "end" lines).
 */
async function dropUri(uri, [x, y]) {
  const source = spawn(dragSource, ["1190", "10", uri], { env, stdio: ["ignore", "pipe", "inherit"] });
  const lines = [];
  const ended = new Promise((resolve) => source.once("exit", resolve));
  const reader = createInterface({ input: source.stdout });
  const said = (word) => new Promise((resolve) => {
    if (lines.some((line) => line.startsWith(word))) return resolve();
    reader.on("line", function listen(line) {
      if (!line.startsWith(word)) return;
      reader.off("line", listen);
      resolve();
    });
  });
  reader.on("line", (line) => lines.push(line));
  try {
    await said("ready");
    const xdotool = (...args) => run("xdotool", args, { env });
    const [fromX, fromY] = [1230, 50];
    await xdotool("mousemove", String(fromX), String(fromY));
    await xdotool("mousedown", "1");
    for (let step = 1; step <= 20; step++) {
      await xdotool("mousemove", String(Math.round(fromX + ((x - fromX) * step) / 20)), String(Math.round(fromY + ((y - fromY) * step) / 20)));
    }
    // the source begins the drag once the pointer has left its threshold with the button held
    await eventually("the drag to begin", () => lines.includes("begin"), { timeoutMs: 5000 });
    // a drop target answers each move in its own time: give it a few
    for (let wiggle = 0; wiggle < 10; wiggle++) {
      await xdotool("mousemove", String(x + (wiggle % 2)), String(y));
      await sleep(100);
    }
    await xdotool("mouseup", "1");
    await Promise.race([said("end"), sleep(5000)]);
    return lines.filter((line) => !line.startsWith("ready"));
  } finally {
    source.kill();
    await ended;
  }
}

before(async () => {
  home = await mkdtemp(join(tmpdir(), "window-confinement-"));
  await mkdir(join(home, ".config"));
  await writeFile(join(home, ".config", "user-dirs.dirs"), 'XDG_DOCUMENTS_DIR="$HOME/Documents"\n');
  await writeFile(join(home, "status-1.png"), makePng(2500, 1686));
  [display, foreign] = await Promise.all([startDisplay(), startForeignServer()]);
  foreignOrigin = foreign.origin;
  closedOrigin = await closedPortOrigin();
  env = { ...process.env, HOME: home, DISPLAY: display.name };
  for (const name of ["XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "WAYLAND_DISPLAY"]) delete env[name];
  driver = await WebDriver.start({ env });
  await driver.newSession("window-test-launcher", launcher);
});

after(async () => {
  if (driver?.session) await driver.deleteSession().catch(() => {});
  await driver?.stop();
  foreign?.server.close();
  await display?.stop();
  if (home) await rm(home, { recursive: true, force: true });
});

describe("a file dropped onto the window does nothing", () => {
  const targets = [
    { where: "the token box", selector: "#tokenInput" },
    { where: "an image input", selector: '#imageList input[data-image="0"]' },
    { where: "the page itself", selector: ".guide" },
  ];
  for (const { where, selector } of targets) {
    test(`on ${where}`, async () => {
      await freshPage();
      await driver.execute(() => {
        document.getElementById("tokenInput").value = "typed token";
      });
      const report = await dropUri(`file://${join(home, "status-1.png")}`, await screenPoint(selector));
      assert.deepEqual(report.filter((line) => line !== "asked"), ["begin", "end"], "the drag was made and ended");
      await sleep(SETTLE_MS);
      assert.deepEqual(await pageState(), untouched);
    });
  }
});

describe("nothing takes a frame to another origin or opens a window, and nothing reaches it", () => {
  // Each attempt runs in the page; `foreign` is the other origin's address,
  // `closed` one where no server listens.
  const attempts = [
    { what: "a script's location change", run: (foreign) => { location.href = `${foreign}/page`; } },
    { what: "location.replace", run: (foreign) => location.replace(`${foreign}/page`) },
    { what: "a redirect", run: (foreign) => { location.href = `${foreign}/redirect`; } },
    { what: "a meta refresh", run: (foreign) => document.head.insertAdjacentHTML("beforeend", `<meta http-equiv="refresh" content="0;url=${foreign}/refresh">`) },
    { what: "a form sent elsewhere", run: (foreign) => {
      const form = Object.assign(document.createElement("form"), { method: "post", action: `${foreign}/form` });
      form.append(Object.assign(document.createElement("input"), { name: "token", value: "typed token" }));
      document.body.append(form);
      form.submit();
    } },
    { what: "a frame of another origin", run: (foreign) => {
      document.body.append(Object.assign(document.createElement("iframe"), { src: `${foreign}/frame` }));
    } },
    { what: "a frame of the page's own sent elsewhere", run: (foreign) => {
      const frame = Object.assign(document.createElement("iframe"), { src: "/index.html?frame" });
      frame.addEventListener("load", () => { frame.src = `${foreign}/frame-moved`; }, { once: true });
      document.body.append(frame);
    } },
    { what: "a form sent elsewhere into a frame", run: (foreign) => {
      document.body.append(Object.assign(document.createElement("iframe"), { name: "sink" }));
      const form = Object.assign(document.createElement("form"), { method: "post", action: `${foreign}/frame-form`, target: "sink" });
      form.append(Object.assign(document.createElement("input"), { name: "token", value: "typed token" }));
      document.body.append(form);
      form.submit();
    } },
    { what: "a frame's redirect", run: (foreign) => {
      document.body.append(Object.assign(document.createElement("iframe"), { src: `${foreign}/redirect` }));
    } },
    { what: "a server that does not answer", run: (foreign, closed) => { location.href = `${closed}/`; } },
    { what: "a host that does not exist", run: () => { location.href = "http://no-such-host.invalid/"; } },
    { what: "about:blank", run: () => { location.href = "about:blank"; } },
    { what: "a scheme nobody serves", run: () => { location.href = "mailto:shop@example.com"; } },
    { what: "a data address", run: () => { location.href = "data:text/html,<title>data</title>"; } },
  ];
  for (const attempt of attempts) {
    test(attempt.what, async () => {
      await freshPage();
      const before = foreign.requests.length;
      await driver.execute(() => {
        document.getElementById("tokenInput").value = "typed token";
      });
      await driver.execute(attempt.run, foreignOrigin, closedOrigin);
      await sleep(SETTLE_MS);
      assert.deepEqual(await pageState(), untouched);
      assertNothingReachedForeign(before);
    });
  }

  // Clicks come from WebDriver as the operator's own, which lets a page open windows.
  const clicks = [
    { what: "a link", html: (foreign) => `<a id="probe" href="${foreign}/link">link</a>` },
    { what: "a link to a new window", html: (foreign) => `<a id="probe" href="${foreign}/blank" target="_blank">link</a>` },
    { what: "window.open", html: (foreign) => `<button id="probe" type="button" onclick="window.open('${foreign}/popup')">open</button>` },
  ];
  for (const click of clicks) {
    test(`a click on ${click.what}`, async () => {
      await freshPage();
      const before = foreign.requests.length;
      await driver.execute((html) => {
        document.getElementById("tokenInput").value = "typed token";
        document.querySelector(".guide").insertAdjacentHTML("afterbegin", html);
      }, click.html(foreignOrigin));
      await driver.click("#probe");
      await sleep(SETTLE_MS);
      assert.deepEqual(await pageState(), untouched);
      assertNothingReachedForeign(before);
    });
  }
});

test("the page's own reload and its own addresses still load", async () => {
  for (const reload of [() => driver.refresh(), () => driver.execute(() => { location.href = "/index.html?again"; })]) {
    await freshPage();
    await reload();
    await driver.waitFor(() => window.sameDocument === undefined && document.readyState === "complete", { what: "a new document" });
    const state = await driver.execute(() => ({ origin: location.origin, runtime: document.getElementById("runtimeStatus").textContent }));
    assert.deepEqual(state, { origin: "app://localhost", runtime: "Runtime: the shell's command bridge is available." });
  }
});

describe("nothing the operator can reach reloads the page or moves in its history", () => {
  /** The X windows on the display that are shown: the tool's window, and a menu while one is open. */
  async function shownWindows() {
    const { stdout } = await run("xwininfo", ["-root", "-children"], { env });
    const ids = [...stdout.matchAll(/^\s+(0x[0-9a-f]+)/gm)].map((m) => m[1]);
    const states = await Promise.all(ids.map((id) => run("xwininfo", ["-id", id], { env }).then(({ stdout: info }) => info, () => "")));
    return states.filter((info) => info.includes("Map State: IsViewable")).length;
  }

  let windowsWithoutMenu;
  before(async () => {
    windowsWithoutMenu = await shownWindows();
  });

  // a menu that an earlier case left open
  beforeEach(async () => {
    await run("xdotool", ["key", "Escape"], { env });
    await eventually("the menu to close", async () => (await shownWindows()) <= windowsWithoutMenu);
  });

  /** Right-clicks the element; gives once the page has had the click's contextmenu event, which comes before any menu. */
  async function rightClick(selector) {
    await driver.execute(() => {
      window.contextMenuEvent = false;
      addEventListener("contextmenu", () => (window.contextMenuEvent = true), { once: true });
    });
    const [x, y] = await screenPoint(selector);
    await run("xdotool", ["mousemove", String(x), String(y), "click", "3"], { env });
    await driver.waitFor(() => window.contextMenuEvent, { what: "the right-click's contextmenu event" });
  }

  test("a right-click beside the fields opens no menu", async () => {
    await freshPage();
    // history, so that a Back item would be enabled
    await driver.execute(() => history.pushState({}, "", location.href));
    await driver.execute(() => {
      document.getElementById("tokenInput").value = "typed token";
    });
    const before = await shownWindows();
    await rightClick(".guide");
    await sleep(SETTLE_MS);
    assert.equal(await shownWindows(), before, "no menu is shown");
    // what would choose the first item of a menu, had one opened
    await run("xdotool", ["key", "Down", "Return"], { env });
    await sleep(SETTLE_MS);
    assert.deepEqual(await pageState(), untouched);
  });

  test("a right-click in a text field keeps its editing menu", async () => {
    await freshPage();
    const before = await shownWindows();
    await rightClick("#tokenInput");
    await eventually("the editing menu", async () => (await shownWindows()) > before);
    await run("xdotool", ["key", "Escape"], { env });
  });

  test("reload and history keys and the mouse's back and forward buttons do nothing", async () => {
    await freshPage();
    await driver.execute(() => {
      history.pushState({}, "", "#earlier");
      history.pushState({}, "", "#later");
      history.back();
    });
    await driver.execute(() => {
      document.getElementById("tokenInput").value = "typed token";
    });
    const [x, y] = await screenPoint(".guide");
    await run("xdotool", ["mousemove", String(x), String(y), "click", "1"], { env });
    await run("xdotool", ["key", "F5", "ctrl+r", "ctrl+shift+r", "alt+Left", "alt+Right", "BackSpace"], { env });
    await run("xdotool", ["click", "8", "click", "9"], { env });
    await sleep(SETTLE_MS);
    assert.deepEqual(await pageState(), { ...untouched, href: `${PAGE}#earlier` });
  });
});
