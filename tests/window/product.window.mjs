// The product itself in the real window: it starts, shows the packed page in
// a window of the configured title and size, and ends with exit code 0 when
// the window manager closes the window.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { mkdir, mkdtemp, readFile, rm, stat, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { startDesktop } from './desktop.mjs';
import { eventually } from './poll.mjs';

const run = promisify(execFile);
const product = process.env.PRODUCT;
const settings = JSON.parse(await readFile(new URL('../../backend/app.json', import.meta.url), 'utf8'));

let desktop;
// the options of every X client call: the desktop's display
let shown;
let home;
let child;
let exited;
let window;

// xdotool and import fail while there is no such window yet.
const untilShown = (what, probe) => eventually(what, () => probe().catch(() => undefined), { timeoutMs: 60000, everyMs: 100 });

before(async () => {
  desktop = await startDesktop();
  home = await mkdtemp(join(tmpdir(), 'window-product-'));
  const env = desktop.env({ ...process.env, HOME: home });
  shown = { env };
  for (const name of ['XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_CACHE_HOME', 'XDG_STATE_HOME']) delete env[name];
  child = spawn(product, [], { env, stdio: ['ignore', 'inherit', 'inherit'] });
  exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  window = await untilShown('the product window', async () => {
    const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--pid', String(child.pid)], { env });
    return stdout.trim().split('\n')[0] || undefined;
  });
});

after(async () => {
  if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
  if (home) await rm(home, { recursive: true, force: true });
  await desktop?.stop();
});

test('the window has the configured title and size', async () => {
  const { stdout: properties } = await run('xprop', ['-id', window, '_NET_WM_NAME', 'WM_NORMAL_HINTS'], shown);
  assert.match(properties, /_NET_WM_NAME\(UTF8_STRING\) = "ミレルヴァ LINE設定ツール"/);
  assert.match(properties, /minimum size: 980 by 720/);
  const { stdout: info } = await run('xwininfo', ['-id', window], shown);
  assert.match(info, /Width: 1180\n/);
  assert.match(info, /Height: 820\n/);
});

test('the packed page is drawn in it', async () => {
  // A blank webview is one colour; the page's text and panels are many.
  const colours = await untilShown('the page to be drawn', async () => {
    const { stdout } = await run('sh', ['-c', `import -window ${window} png:- | convert png:- -format '%k' info:`], shown);
    const count = Number(stdout.trim());
    return count > 50 ? count : undefined;
  });
  assert.ok(colours > 50);
});

test('the webview keeps its data in a folder named after the identifier', async () => {
  const folder = join(home, '.local', 'share', settings.identifier);
  assert.ok((await stat(folder)).isDirectory());
});

test('closing the window ends the process with exit code 0', async () => {
  await desktop.closeWindow(window);
  assert.deepEqual(await exited, { code: 0, signal: null });
});

test('a start that cannot be completed ends with exit code 101 and its reason', async () => {
  const cases = [
    {
      what: 'no display',
      prepare: async (env) => { delete env.DISPLAY; delete env.WAYLAND_DISPLAY; },
      reason: /cannot open the display/,
    },
    {
      what: 'no room for the webview data folder',
      prepare: async (env) => {
        await mkdir(join(env.HOME, '.local'), { recursive: true });
        await writeFile(join(env.HOME, '.local', 'share'), 'a file in the way');
      },
      reason: /failed to set up the application: cannot create the webview's data folder .*share/,
    },
  ];
  for (const c of cases) {
    const caseHome = await mkdtemp(join(tmpdir(), 'window-product-fail-'));
    const env = { ...process.env, HOME: caseHome };
    for (const name of ['XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_CACHE_HOME', 'XDG_STATE_HOME']) delete env[name];
    await c.prepare(env);
    const failed = await run(product, [], { env, timeout: 30000 }).then(
      () => ({ code: 0, stderr: '' }),
      (error) => ({ code: error.code, stderr: error.stderr }),
    );
    await rm(caseHome, { recursive: true, force: true });
    assert.equal(failed.code, 101, c.what);
    assert.match(failed.stderr, c.reason, c.what);
  }
});
