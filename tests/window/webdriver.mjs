// A minimal W3C WebDriver client over plain HTTP, for WebKitWebDriver.
//
// The driver leads a process group of its own, which the browser it launches
// joins, so that stop() also ends a window whose session was never deleted.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { eventually } from './poll.mjs';

async function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

export class WebDriver {
  // Gives the driver once its /status says ready; a driver that does not
  // within `timeoutMs` is ended, and the error tells its last answer.
  static async start({ env, timeoutMs = 30000 }) {
    const port = await freePort();
    const child = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
      env, stdio: ['ignore', 'inherit', 'inherit'], detached: true,
    });
    const driver = new WebDriver(child, `http://127.0.0.1:${port}`);
    let last = 'no answer';
    const ready = async () => {
      try {
        const status = await driver.request('GET', '/status', undefined, { timeoutMs: 5000 });
        last = `ready: ${status.ready}`;
        return status.ready;
      } catch (error) {
        last = error.cause?.message ?? error.message;
        return false;
      }
    };
    try {
      await eventually(`WebKitWebDriver at ${driver.base} to be ready`, ready, { timeoutMs });
    } catch (error) {
      await driver.stop();
      throw new Error(`${error.message} (its last /status: ${last})`);
    }
    return driver;
  }

  constructor(child, base) {
    this.child = child;
    this.base = base;
    this.exited = new Promise((resolve) => child.once('exit', resolve));
  }

  async request(method, path, body, { timeoutMs } = {}) {
    const response = await fetch(this.base + path, {
      method,
      headers: body ? { 'content-type': 'application/json' } : {},
      body: body ? JSON.stringify(body) : undefined,
      signal: timeoutMs ? AbortSignal.timeout(timeoutMs) : undefined,
    });
    const { value } = await response.json();
    if (!response.ok) throw new Error(`${method} ${path}: ${value.error}: ${value.message}`);
    return value;
  }

  // The driver waits for ever on a browser that ended before it connected.
  async newSession(browserName, binary, args = [], { timeoutMs = 60000 } = {}) {
    const value = await this.request('POST', '/session', {
      capabilities: { alwaysMatch: { browserName, 'webkitgtk:browserOptions': { binary, args } } },
    }, { timeoutMs });
    this.session = `/session/${value.sessionId}`;
    return value;
  }

  // Runs `body` (a function's source) in the page with `args`; its last
  // argument is the callback that ends the script with a value.
  executeAsync(body, args = []) {
    return this.request('POST', `${this.session}/execute/async`, { script: body, args });
  }

  // Runs `fn` (a function) in the page with `args` and gives its value.
  execute(fn, ...args) {
    return this.request('POST', `${this.session}/execute/sync`, { script: `return (${fn}).apply(null, arguments);`, args });
  }

  // Polls `fn` in the page until it gives something truthy, and gives that.
  // A poll that meets a document being replaced counts as not yet.
  waitFor(fn, { args = [], timeoutMs = 30000, what = String(fn) } = {}) {
    const probe = () => this.execute(fn, ...args).catch((error) => {
      if (/no such frame|unload/.test(error.message)) return undefined;
      throw error;
    });
    return eventually(what, probe, { timeoutMs });
  }

  // The first element the CSS selector matches, scrolled to the middle of the
  // view so that no sticky bar covers it.
  async find(selector) {
    const element = await this.request('POST', `${this.session}/element`, { using: 'css selector', value: selector });
    await this.execute((e) => (e.closest('select') ?? e).scrollIntoView({ block: 'center' }), element);
    return element[ELEMENT];
  }

  async click(selector) {
    await this.request('POST', `${this.session}/element/${await this.find(selector)}/click`, {});
  }

  // Types the text into the element; into a file input, the text is a path.
  async type(selector, text) {
    await this.request('POST', `${this.session}/element/${await this.find(selector)}/value`, { text });
  }

  refresh() {
    return this.request('POST', `${this.session}/refresh`, {});
  }

  title() {
    return this.request('GET', `${this.session}/title`);
  }

  async deleteSession() {
    await this.request('DELETE', this.session);
    this.session = undefined;
  }

  async stop() {
    const signal = (name) => {
      try {
        process.kill(-this.child.pid, name);
      } catch {
        // the group has ended already
      }
    };
    signal('SIGTERM');
    await this.exited;
    signal('SIGKILL');
  }
}
