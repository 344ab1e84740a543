// The command bridge in the real window: the launcher opens the product's
// context, handler and shell to WebKitWebDriver, with LINE requests going to a
// loopback TLS server and save dialogs answered after a short delay.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { access, mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { WebDriver } from './webdriver.mjs';

const launcher = process.env.WINDOW_TEST_LAUNCHER;
const uploadLimitMs = Number(process.env.WINDOW_TEST_UPLOAD_LIMIT_MS ?? 2000);

let home;
let driver;
let frameServer;
let frameOrigin;
const frameRequests = [];
const outputFolder = () => join(home, 'Documents', 'MirelvaLineTool');
const chosenPath = () => join(home, 'chosen', 'richmenu-ids.json');

// A page of another origin that tries an application command, were it loaded.
const framePage = `<!doctype html><script>
(async () => {
  let result;
  try {
    result = { answer: await __SHELL_INTERNALS__.invoke('write_output_file', { filename: 'from-frame.txt', contents: 'x' }) };
  } catch (error) {
    result = { rejected: error };
  }
  parent.postMessage(JSON.stringify({ bridge: typeof __SHELL_INTERNALS__, ...result }), '*');
})();
</script>`;

// Runs `fn` in the page once it has loaded and gives what its promise gives.
async function inPage(fn, ...args) {
  const body = `const done = arguments[arguments.length - 1];
    const args = Array.from(arguments).slice(0, -1);
    (async () => {
      while (document.readyState !== 'complete') await new Promise((r) => setTimeout(r, 20));
      return (${fn})(...args);
    })().then((value) => done({ value }), (error) => done({ failed: String(error) }));`;
  const result = await driver.executeAsync(body, args);
  if ('failed' in result) throw new Error(result.failed);
  return result.value;
}

// The call's outcome as the page sees it: its answer, or its rejection and the
// rejection's type.
function settle(invoke, name, args) {
  return invoke(name, args).then(
    (answer) => ({ answer }),
    (rejection) => ({ rejected: rejection, type: typeof rejection }),
  );
}

before(async () => {
  home = await mkdtemp(join(tmpdir(), 'window-bridge-'));
  await mkdir(join(home, '.config'), { recursive: true });
  await mkdir(join(home, 'chosen'));
  await writeFile(join(home, '.config', 'user-dirs.dirs'), 'XDG_DOCUMENTS_DIR="$HOME/Documents"\n');
  frameServer = createServer((request, response) => {
    frameRequests.push(`${request.method} ${request.url}`);
    response.setHeader('content-type', 'text/html; charset=utf-8');
    response.end(framePage);
  });
  await new Promise((resolve) => frameServer.listen(0, '127.0.0.1', resolve));
  frameOrigin = `http://127.0.0.1:${frameServer.address().port}`;

  const env = { ...process.env, HOME: home };
  for (const name of ['XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_CACHE_HOME', 'XDG_STATE_HOME']) delete env[name];
  driver = await WebDriver.start({ env });
  await driver.newSession('window-test-launcher', launcher, [
    `--save-dialog-answer=${chosenPath()}`,
    '--save-dialog-delay-ms=700',
  ]);
});

after(async () => {
  if (driver?.session) await driver.deleteSession();
  await driver?.stop();
  frameServer?.close();
  if (home) await rm(home, { recursive: true, force: true });
});

test('the window shows the packed page, which finds the bridge', async () => {
  const page = await inPage(() => ({
    origin: location.origin,
    core: typeof window.__SHELL__?.core?.invoke,
    internals: typeof window.__SHELL_INTERNALS__?.invoke,
    webkit: typeof window.webkit,
    runtime: document.getElementById('runtimeStatus')?.textContent,
  }));
  assert.equal(await driver.title(), 'ミレルヴァ LINE設定ツール');
  assert.deepEqual(
    { origin: page.origin, core: page.core, internals: page.internals, webkit: page.webkit },
    { origin: 'app://localhost', core: 'function', internals: 'function', webkit: 'undefined' },
  );
  assert.match(page.runtime, /^Runtime: /);
  assert.doesNotMatch(page.runtime, /NOT/);
});

test('calls are answered, or rejected with the text as a plain string', async () => {
  const cases = [
    { via: 'core', name: 'write_output_file', args: { filename: 'window-test.txt', contents: 'ミレルヴァ\r\n' },
      expect: { answer: join(outputFolder(), 'window-test.txt') } },
    { via: 'core', name: 'create_rich_menu', args: { token: 't', body: { size: {} } },
      expect: { answer: 'richmenu-window-test' } },
    { via: 'core', name: 'x', args: {}, expect: { rejected: 'Command x not found', type: 'string' } },
    { via: 'internals', name: 'Write_output_file', args: {},
      expect: { rejected: 'Command Write_output_file not found', type: 'string' } },
    { via: 'core', name: 'plugin:dialog|message', args: { message: 'hi' },
      expect: { rejected: 'Command plugin:dialog|message not allowed by ACL', type: 'string' } },
    { via: 'internals', name: 'plugin:window|set_title', args: { title: 'changed' },
      expect: { rejected: 'Command plugin:window|set_title not allowed by ACL', type: 'string' } },
    { via: 'core', name: 'write_output_file', args: {},
      expect: {
        rejected: 'invalid args `filename` for command `write_output_file`: command write_output_file missing required key filename',
        type: 'string',
      } },
    // A name holding U+0000 must not be cut short into a command's name.
    { via: 'core', name: 'write_output_file\u0000x', args: { filename: 'cut.txt', contents: '' },
      expect: { rejected: 'Command write_output_file\u0000x not found', type: 'string' } },
  ];
  const outcomes = await inPage(
    async (cases, settleSource) => {
      const settle = eval(`(${settleSource})`);
      const bridges = { core: window.__SHELL__.core.invoke, internals: window.__SHELL_INTERNALS__.invoke };
      const results = [];
      for (const c of cases) results.push(await settle(bridges[c.via], c.name, c.args));
      return results;
    },
    cases,
    settle.toString(),
  );
  cases.forEach((c, i) => assert.deepEqual(outcomes[i], c.expect, `${c.via} ${c.name}`));
  assert.equal(await readFile(join(outputFolder(), 'window-test.txt'), 'utf8'), 'ミレルヴァ\r\n');
  await assert.rejects(access(join(outputFolder(), 'cut.txt')));
});

test('the dialog plug-in page functions are refused too', async () => {
  const outcome = await inPage(() =>
    window.__SHELL__.dialog.message('hi').then((answer) => ({ answer }), (rejected) => ({ rejected })),
  );
  assert.deepEqual(outcome, { rejected: 'Command plugin:dialog|message not allowed by ACL' });
});

// The page has no frames: one of another origin never loads (its server sees
// no request), and one of the page's own gets none of the shell's scripts.
test('no frame reaches the bridge', async () => {
  const seen = frameRequests.length;
  const outcome = await inPage(async (foreignSrc) => {
    const messages = [];
    window.addEventListener('message', (event) => messages.push(event.data));
    const own = Object.assign(document.createElement('iframe'), { src: '/index.html?frame' });
    const ownLoaded = new Promise((resolve) => own.addEventListener('load', resolve, { once: true }));
    const foreign = Object.assign(document.createElement('iframe'), { src: foreignSrc });
    document.body.append(own, foreign);
    await ownLoaded;
    // Time for the other origin's page to load, call and answer, had it been
    // let in: here a frame loads in under 0.05 s and a call is answered in
    // under 0.02 s, in both builds.
    await new Promise((resolve) => setTimeout(resolve, 2000));
    const inner = own.contentWindow;
    const ownFrame = {
      address: inner.location.href,
      internals: typeof inner.__SHELL_INTERNALS__,
      shell: typeof inner.__SHELL__,
    };
    own.remove();
    foreign.remove();
    return { ownFrame, messages };
  }, `${frameOrigin}/frame.html`);
  assert.deepEqual(outcome, {
    ownFrame: { address: 'app://localhost/index.html?frame', internals: 'undefined', shell: 'undefined' },
    messages: [],
  });
  assert.deepEqual(frameRequests.slice(seen), []);
  await assert.rejects(access(join(outputFolder(), 'from-frame.txt')));
});

test('a call made while the save dialog is open waits until it closes', async () => {
  const order = await inPage(async () => {
    const invoke = window.__SHELL__.core.invoke;
    const order = [];
    await Promise.all([
      invoke('save_output_file_dialog', { filename: 'richmenu-ids.json', contents: '[]' }).then((v) => order.push(['dialog', v])),
      invoke('write_output_file', { filename: 'after-dialog.txt', contents: 'x' }).then((v) => order.push(['write', v])),
    ]);
    return order;
  });
  assert.deepEqual(order, [
    ['dialog', chosenPath()],
    ['write', join(outputFolder(), 'after-dialog.txt')],
  ]);
  assert.equal(await readFile(chosenPath(), 'utf8'), '[]');
});

test('a malformed call ends as a rejection and the bridge goes on', async () => {
  const outcome = await inPage(async () => {
    const answer = new Promise((resolve) => {
      window.addEventListener('__shell_answer__', function listen(event) {
        if (event.detail[0] !== 'forged') return;
        window.removeEventListener('__shell_answer__', listen);
        resolve(event.detail);
      });
    });
    window.dispatchEvent(new CustomEvent('__shell_call__', { detail: 'not a call' }));
    window.dispatchEvent(new CustomEvent('__shell_call__', { detail: ['forged', 'write_output_file', '{"filename":'] }));
    const [, ok, text] = await answer;
    const next = await window.__SHELL__.core.invoke('write_output_file', { filename: 'still-working.txt', contents: '' });
    return { ok, text, next };
  });
  assert.equal(outcome.ok, false);
  assert.match(outcome.text, /^invalid args `filename` for command `write_output_file`: /);
  assert.equal(outcome.next, join(outputFolder(), 'still-working.txt'));
});

test('an answer that comes after its page has gone is dropped, and the next page is served', async () => {
  // The launcher's LINE server holds the answer to the token "slow" back for 1.5 s.
  await inPage(() => {
    window.__SHELL__.core.invoke('list_rich_menus', { token: 'slow' });
  });
  await driver.refresh();
  // The same call from the next page, sent after the first, is answered after
  // it: by then the first answer has come to the page that has gone.
  const answers = await inPage(async () => {
    const invoke = window.__SHELL__.core.invoke;
    return [
      await invoke('list_rich_menus', { token: 'slow' }),
      await invoke('write_output_file', { filename: 'after-reload.txt', contents: '' }),
    ];
  });
  assert.deepEqual(answers, [{ richmenus: [] }, join(outputFolder(), 'after-reload.txt')]);
});

test('byte arrays cross whole, and data that looks like their mark stays as it is', async () => {
  const cases = [
    // Beside a large byte array: the mark as a text, the mark as a key, and
    // an array that is not all bytes.
    { name: 'mark as text', args: { contents: '\u0000shell-bytes:0', pad: Array(2048).fill(7) } },
    { name: 'mark as a key', args: { contents: 'x', pad: Array(2048).fill(7), '\u0000shell-bytes:0': 1 } },
    { name: 'not bytes', args: { contents: 'y', pad: [...Array(2048).fill(7), 256] } },
  ];
  const answers = await inPage(async (cases) => {
    const invoke = window.__SHELL__.core.invoke;
    const answers = [];
    for (const c of cases) answers.push(await invoke('write_output_file', { filename: `${c.name}.txt`, ...c.args }));
    return answers;
  }, cases);
  for (const [i, c] of cases.entries()) {
    assert.equal(answers[i], join(outputFolder(), `${c.name}.txt`));
    assert.equal(await readFile(answers[i], 'utf8'), c.args.contents, c.name);
  }
});

// The launcher's LINE server accepts only the exact picture made here.
test('an upload of a 1 MiB image crosses as the page sends it', async (t) => {
  const { outcome, ms } = await inPage(async () => {
    const bytes = new Uint8Array(1024 * 1024);
    for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 7919) & 255;
    const imageBytes = Array.from(bytes);
    const started = performance.now();
    const outcome = await window.__SHELL__.core
      .invoke('upload_rich_menu_image', {
        token: 't', richMenuId: 'richmenu-window-test', rich_menu_id: 'richmenu-window-test',
        imageBytes, image_bytes: imageBytes, contentType: 'image/png', content_type: 'image/png',
      })
      .then((answer) => ({ answer }), (rejected) => ({ rejected }));
    return { outcome, ms: performance.now() - started };
  });
  t.diagnostic(`upload_rich_menu_image with a 1 MiB image, invoke to answer: ${Math.round(ms)} ms`);
  assert.deepEqual(outcome, { answer: null });
  assert.ok(ms < uploadLimitMs, `took ${Math.round(ms)} ms`);
});
