// The record of created menus in the real window, when the page or the tool
// goes away before any file holds a menu's ID: the tool is killed, ended by a
// signal, its page's web process dies, or a busy page never answers a close.
// WebKitWebDriver drives the window test launcher on a desktop of the test's
// own (Xvfb and openbox, whose close is a desktop's); the LINE hosts are a
// loopback TLS server; the files land in a temporary home folder. The page's
// creates go through its command bridge, as the page's own calls do.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdir, readFile, rm, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { promisify } from "node:util";
import { startDesktop } from "./desktop.mjs";
import { startLineServer } from "./line-server.mjs";
import { eventually, sleep } from "./poll.mjs";
import {
  childrenOf, environmentFor, journalEntries, journalPath, launcherOf, makeHome, nextStart, outputFolder, processEnded, recoveredFiles,
} from "./tool-home.mjs";
import { WebDriver } from "./webdriver.mjs";

const launcher = process.env.WINDOW_TEST_LAUNCHER;
const run = promisify(execFile);

const commandOf = (pid) => readFile(`/proc/${pid}/comm`, "utf8").then((text) => text.trim(), () => "");

/** The window as drawn now, as PNG bytes. */
async function screenshot(desktop, window) {
  const { stdout } = await run("import", ["-window", window, "png:-"], { env: desktop.env(), encoding: "buffer", maxBuffer: 64 << 20 });
  return stdout;
}

/**
 * A desktop, a LINE server and a home folder of the test's own, undone when
 * the test ends, last to first, also when a step fails. Each start is added
 * to the cleanups as soon as it stands.
 */
async function setUp(t, serverOptions = {}) {
  const cleanup = [];
  t.after(async () => {
    for (const step of cleanup.reverse()) await step().catch(() => {});
  });
  const home = await makeHome("window-journal-");
  cleanup.push(() => rm(home, { recursive: true, force: true }));
  const server = await startLineServer(serverOptions);
  cleanup.push(() => server.close());
  const desktop = await startDesktop();
  cleanup.push(() => desktop.stop());
  const lineArgs = [`--line-port=${server.port}`, `--line-ca=${server.caFile}`];

  /** The tool's window under WebDriver: its driver, its process and its X window. */
  const openDriven = async () => {
    const driver = await WebDriver.start({ env: desktop.env(environmentFor(home)) });
    cleanup.push(() => driver.stop());
    await driver.newSession("window-test-launcher", launcher, lineArgs);
    await driver.waitFor(() => /^Runtime: (?!checking)/.test(document.getElementById("runtimeStatus")?.textContent ?? ""), {
      what: "the page to load",
    });
    return { driver, ...(await launcherOf(driver, desktop)) };
  };

  return { home, server, desktop, openDriven, launcher, args: lineArgs, cleanup };
}

/** Creates `count` menus through the page's command bridge, one after the other; gives their IDs. */
async function createMenus(driver, count) {
  const ids = await driver.executeAsync(
    `const done = arguments[arguments.length - 1];
     (async () => {
       const ids = [];
       for (let i = 1; i <= arguments[0]; i++)
         ids.push(await __SHELL__.core.invoke("create_rich_menu", { token: "t", body: { name: "mirelva-20261216000000-" + i } }));
       return ids;
     })().then(done, (error) => done({ failed: String(error) }));`,
    [count],
  );
  assert.ok(Array.isArray(ids), JSON.stringify(ids));
  return ids;
}

/** Starts a create that the server holds; it stays in flight. */
function createInFlight(driver) {
  return driver.execute(() => {
    __SHELL__.core.invoke("create_rich_menu", { token: "t", body: { name: "mirelva-20261216000000-3" } }).catch(() => {});
  });
}

test("the tool killed right after a create: the next start recovers the menu and says so, once", { timeout: 180_000 }, async (t) => {
  const tool = await setUp(t);
  const { driver, pid } = await tool.openDriven();
  const [first] = await createMenus(driver, 1);
  const [second] = await createMenus(driver, 1);
  // The page has heard of the second menu: no file holds it, and nothing more happens.
  process.kill(pid, "SIGKILL");
  assert.ok(await processEnded(pid));
  assert.deepEqual(await nextStart(tool), [`${first} created`, `${second} created`]);
  assert.deepEqual(await nextStart(tool), [], "recovered once");
});

test("a signal ends the tool with unsaved menus: the next start recovers them", { timeout: 180_000 }, async (t) => {
  for (const signal of ["SIGTERM", "SIGINT"]) {
    await t.test(signal, async (t) => {
      const tool = await setUp(t);
      const { driver, pid } = await tool.openDriven();
      const ids = await createMenus(driver, 2);
      process.kill(pid, signal);
      assert.ok(await processEnded(pid), `${signal} ends the tool as it did`);
      assert.deepEqual(await nextStart(tool), ids.map((id) => `${id} created`));
    });
  }
});

test("a file the tool wrote holds the IDs: the next start recovers nothing, however the tool ended", { timeout: 180_000 }, async (t) => {
  const tool = await setUp(t);
  const { driver, pid } = await tool.openDriven();
  const ids = await createMenus(driver, 2);
  await driver.executeAsync(
    `const done = arguments[arguments.length - 1];
     __SHELL__.core.invoke("write_output_file", { filename: "ids.json", contents: JSON.stringify(arguments[0].map((richMenuId) => ({ richMenuId }))) })
       .then(done, done);`,
    [ids],
  );
  process.kill(pid, "SIGKILL");
  assert.ok(await processEnded(pid));
  assert.deepEqual(await nextStart(tool), []);
});

test("the page's web process dies during a run: the window says so and the IDs are recovered", { timeout: 240_000 }, async (t) => {
  const cases = [
    { label: "at once, into a file", folderTakesThem: true },
    { label: "at the next start, where the output folder cannot take them", folderTakesThem: false },
  ];
  for (const c of cases) {
    await t.test(c.label, async (t) => {
      const tool = await setUp(t, { createsBeforeSilence: 2 });
      const { driver, pid, window } = await tool.openDriven();
      const ids = await createMenus(driver, 2);
      await createInFlight(driver);
      await eventually("the third create to reach the server", () => tool.server.requests.length === 3);
      if (!c.folderTakesThem) {
        await mkdir(join(tool.home, "Documents"), { recursive: true });
        await writeFile(outputFolder(tool.home), "taken");
      }
      const pageShot = await screenshot(tool.desktop, window);
      const webProcess = await eventually("the web process", async () => {
        for (const child of await childrenOf(pid)) if ((await commandOf(child)).startsWith("WebKitWebProces")) return child;
      });
      process.kill(webProcess, "SIGKILL");

      if (c.folderTakesThem) {
        const files = await eventually("the recovered file", async () => (await recoveredFiles(tool.home)).at(0));
        assert.deepEqual(files.ids, ids.map((id) => `${id} created`));
      } else {
        // Nothing could take them; the journal holds them.
        await eventually("the journal to name the lost page's menus", async () =>
          (await readFile(journalPath(tool.home), "utf8")).includes(ids[1]));
        await sleep(500);
        assert.deepEqual(await recoveredFiles(tool.home), []);
        await rm(outputFolder(tool.home));
      }
      assert.equal(await processEnded(pid, 500), false, "the window stays");
      // WebDriver gives up a session whose page crashed: from here on the window is the operator's alone.
      const panel = await eventually("the window to show that the page stopped", async () => {
        const shot = await screenshot(tool.desktop, window);
        return !shot.equals(pageShot) && shot;
      });
      if (process.env.WINDOW_TEST_SHOTS) await writeFile(join(process.env.WINDOW_TEST_SHOTS, "lost-page.png"), panel);

      // The panel's focus is on the fresh page's button: Return loads a fresh page.
      await run("xdotool", ["windowactivate", "--sync", window], { env: tool.desktop.env() });
      await run("xdotool", ["key", "Return"], { env: tool.desktop.env() });
      await eventually("a fresh page", async () => !(await screenshot(tool.desktop, window)).equals(panel));
      await sleep(1000);
      // The fresh page knows of no menu, so it lets the window close, and says so: the close is a clean one.
      await tool.desktop.closeWindow(window);
      assert.ok(await processEnded(pid));
      const { event, page } = (await journalEntries(tool.home)).at(-1);
      assert.deepEqual({ event, page }, { event: "closed", page: 2 });
      assert.deepEqual(await nextStart(tool), c.folderTakesThem ? [] : ids.map((id) => `${id} created`));
    });
  }
});

test("a page that leaves a close unanswered: a close after the bound ends the tool, and the next start recovers", { timeout: 240_000 }, async (t) => {
  const cases = [
    {
      label: "one long synchronous script, as a page that hangs runs",
      // WebKit may call such a page unresponsive before the bound, and then a close ends the tool at once.
      waitsWithinBound: false,
      // In the page's own world, where its scripts run, not in the driver's.
      make: () => {
        const script = document.createElement("script");
        script.textContent = "setTimeout(() => { const end = Date.now() + 60000; while (Date.now() < end); }, 100);";
        document.body.append(script);
      },
    },
    {
      label: "a page that takes the question and never answers",
      waitsWithinBound: true,
      make: () => window.addEventListener("shell-close-request", (event) => {
        event.preventDefault();
        event.stopImmediatePropagation();
        // kept, as a page that is still deciding keeps it: an answer that nobody holds counts as none
        (window.heldCloseRequests ??= []).push(event.detail);
      }, { capture: true }),
    },
  ];
  for (const c of cases) {
    await t.test(c.label, async (t) => {
      const tool = await setUp(t);
      const { driver, pid, window } = await tool.openDriven();
      const ids = await createMenus(driver, 2);
      await driver.execute(c.make);
      await sleep(500);
      const firstClose = Date.now();
      await tool.desktop.closeWindow(window);
      if (c.waitsWithinBound) {
        await sleep(2000);
        await tool.desktop.closeWindow(window);
        // 1 s: a close that ends the tool does so within about 0.1 s here.
        assert.equal(await processEnded(pid, 1000), false, "a close within the bound still waits for the page");
        await sleep(Math.max(0, firstClose + 10_500 - Date.now()));
      } else {
        await sleep(Math.max(0, firstClose + 10_500 - Date.now()));
      }
      await tool.desktop.closeWindow(window);
      assert.ok(await processEnded(pid, 3000), "a close after the bound ends the tool");
      assert.deepEqual(await nextStart(tool), ids.map((id) => `${id} created`));
    });
  }
});

test("two windows at once: neither recovers the other's menus while it runs", { timeout: 180_000 }, async (t) => {
  const tool = await setUp(t);
  const { driver, pid } = await tool.openDriven();
  const ids = await createMenus(driver, 2);
  assert.deepEqual(await nextStart(tool), [], "the first window's menus are its own while it runs");
  assert.equal(await processEnded(pid, 200), false);
  process.kill(pid, "SIGKILL");
  assert.ok(await processEnded(pid));
  assert.deepEqual(await nextStart(tool), ids.map((id) => `${id} created`));
});
