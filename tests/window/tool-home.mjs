// The tool's files as the window tests see them: a home folder of a test's
// own, the environment that points the tool into it, the tool's process, and
// the next start of the tool, which tells what it recovered of the menus that
// an earlier process left in no file.
import assert from "node:assert/strict";
import { execFile, spawn } from "node:child_process";
import { mkdir, mkdtemp, readFile, readdir, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { eventually, sleep } from "./poll.mjs";

const run = promisify(execFile);

const NOTICE_TITLE = "リッチメニューIDの復旧";

/** A home folder of its own, whose XDG user-dirs name the Documents folder. */
export async function makeHome(prefix = "window-home-") {
  const home = await mkdtemp(join(tmpdir(), prefix));
  await mkdir(join(home, ".config"));
  await writeFile(join(home, ".config", "user-dirs.dirs"), 'XDG_DOCUMENTS_DIR="$HOME/Documents"\n');
  return home;
}

/** The environment with `home` as the home folder, the XDG folders in it, and no proxy. */
export function environmentFor(home) {
  const env = { ...process.env, HOME: home };
  for (const name of ["XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"]) delete env[name];
  for (const name of ["HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"]) delete env[name];
  return env;
}

export const outputFolder = (home) => join(home, "Documents", "MirelvaLineTool");
export const journalPath = (home) => join(home, ".local", "state", "MirelvaLineTool", "created-menus.jsonl");

export const journalEntries = async (home) =>
  (await readFile(journalPath(home), "utf8")).trim().split("\n").map((line) => JSON.parse(line));

/** The recovered files in the output folder, each with its records as "<richMenuId> <uploadStatus>". */
export async function recoveredFiles(home) {
  const names = (await readdir(outputFolder(home)).catch(() => [])).filter((n) => n.startsWith("richmenu-ids-RECOVERED-"));
  return Promise.all(names.sort().map(async (name) => {
    const records = JSON.parse(await readFile(join(outputFolder(home), name), "utf8"));
    return { name, ids: records.map((r) => `${r.richMenuId} ${r.uploadStatus}`) };
  }));
}

/**
 * Whether the process has ended within `ms`. As a check that a close did not
 * end the tool, 500 ms is long enough: a close that the page lets pass ends
 * the tool within about 0.1 s here.
 */
export async function processEnded(pid, ms = 5000) {
  const end = Date.now() + ms;
  for (;;) {
    try {
      process.kill(pid, 0);
    } catch {
      return true;
    }
    if (Date.now() > end) return false;
    await sleep(50);
  }
}

/** The shown X windows of a process. */
export async function windowsOf(desktop, pid) {
  const { stdout } = await run("xdotool", ["search", "--onlyvisible", "--pid", String(pid)], { env: desktop.env() })
    .catch(() => ({ stdout: "" }));
  return stdout.trim().split("\n").filter(Boolean);
}

/** The child processes of a process, by their numbers. */
export const childrenOf = async (pid) =>
  (await readFile(`/proc/${pid}/task/${pid}/children`, "utf8").catch(() => "")).trim().split(/\s+/).filter(Boolean).map(Number);

/** The launcher that a WebDriver session started: its process and its shown window. */
export function launcherOf(driver, desktop) {
  return eventually("the launcher's window", async () => {
    for (const pid of await childrenOf(driver.child.pid)) {
      const [window] = await windowsOf(desktop, pid);
      if (window) return { pid, window };
    }
  });
}

async function windowTitled(desktop, title) {
  const { stdout } = await run("xdotool", ["search", "--onlyvisible", "--name", `^${title}$`], { env: desktop.env() })
    .catch(() => ({ stdout: "" }));
  return stdout.trim().split("\n").filter(Boolean)[0];
}

/**
 * Starts the tool (the window test launcher with `args`) as an operator
 * starts it, without a driver, on `desktop` in `home`; `cleanup` gets its
 * end. Gives its process, its window, its end and what it wrote to stderr.
 */
export async function startTool({ launcher, args, desktop, home, cleanup }) {
  const child = spawn(launcher, args, { env: desktop.env(environmentFor(home)), stdio: ["ignore", "ignore", "pipe"] });
  cleanup.push(async () => {
    child.kill("SIGKILL");
    await processEnded(child.pid);
  });
  let stderr = "";
  child.stderr.on("data", (data) => (stderr += data));
  const ended = new Promise((resolve) => child.once("exit", (code, signal) => resolve({ code, signal })));
  const window = await eventually("the tool's window", async () => (await windowsOf(desktop, child.pid))[0], {
    timeoutMs: 60000,
  });
  return { child, window, ended, stderr: () => stderr };
}

/**
 * The next start of the tool: the records that it recovered into a new file,
 * having told the operator in a notice over its window, or none, having told
 * nothing. Its window is then closed as a desktop closes it, and it ends
 * cleanly.
 */
export async function nextStart(tool) {
  const before = (await recoveredFiles(tool.home)).map((file) => file.name);
  const started = await startTool(tool);
  // Recovered before the window shows: its notice follows at once, or none does.
  const files = (await recoveredFiles(tool.home)).filter((file) => !before.includes(file.name));
  const notice = files.length
    ? await eventually("the notice", () => windowTitled(tool.desktop, NOTICE_TITLE), { timeoutMs: 10000 })
    : await windowTitled(tool.desktop, NOTICE_TITLE);
  await tool.desktop.closeWindow(started.window);
  assert.deepEqual(await started.ended, { code: 0, signal: null });
  assert.ok(files.length <= 1, JSON.stringify(files));
  if (files.length) {
    assert.ok(notice, "the operator is told");
    assert.match(started.stderr(), new RegExp(`LINE上に作成されています[^]*${files[0].name}`));
  } else {
    assert.equal(notice, undefined, "nothing to tell");
  }
  return files[0]?.ids ?? [];
}
