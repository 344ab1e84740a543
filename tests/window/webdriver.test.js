// The window tests' WebDriver client starting stand-ins for WebKitWebDriver:
// it gives a driver whose /status says ready, and one that never says so
// within the bound fails with its last answer and is ended.
import { test } from "node:test";
import assert from "node:assert/strict";
import { chmod, mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { WebDriver } from "./webdriver.mjs";

/**
 * A WebKitWebDriver in `folder`, found first on the PATH of the environment
 * given back, that writes its PID to `folder`/pid and answers every request
 * with `answer`, or listens nowhere when that is null.
 */
async function standIn(folder, answer) {
  const program = join(folder, "WebKitWebDriver");
  await writeFile(program, `#!${process.execPath}
require("node:fs").writeFileSync(${JSON.stringify(join(folder, "pid"))}, String(process.pid));
const answer = ${JSON.stringify(answer)};
const port = Number(process.argv.find((arg) => arg.startsWith("--port=")).slice("--port=".length));
if (answer) require("node:http").createServer((request, response) => response.end(JSON.stringify(answer))).listen(port, "127.0.0.1");
else setInterval(() => {}, 60000);
`);
  await chmod(program, 0o755);
  return { ...process.env, PATH: `${folder}:${process.env.PATH}` };
}

function running(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

const cases = [
  { what: "a driver that says ready", answer: { value: { ready: true, message: "" } }, fails: null },
  { what: "a driver that keeps saying it is not ready", answer: { value: { ready: false, message: "busy" } }, fails: /to be ready .*\(its last \/status: ready: false\)$/ },
  { what: "a driver that never listens", answer: null, fails: /to be ready .*\(its last \/status: connect ECONNREFUSED 127\.0\.0\.1:\d+\)$/ },
];

for (const { what, answer, fails } of cases) {
  test(what, { timeout: 10_000 }, async (t) => {
    const folder = await mkdtemp(join(tmpdir(), "webdriver-stand-in-"));
    t.after(() => rm(folder, { recursive: true, force: true }));
    const env = await standIn(folder, answer);
    const started = WebDriver.start({ env, timeoutMs: 1000 });
    if (fails) {
      await assert.rejects(started, fails);
    } else {
      await (await started).stop();
    }
    const pid = Number(await readFile(join(folder, "pid"), "utf8"));
    assert.equal(running(pid), false, "the stand-in has been ended");
  });
}
