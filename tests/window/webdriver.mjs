// A minimal W3C WebDriver client over plain HTTP, for WebKitWebDriver.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';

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

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export class WebDriver {
  static async start({ env }) {
    const port = await freePort();
    const child = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
      env, stdio: ['ignore', 'inherit', 'inherit'],
    });
    const driver = new WebDriver(child, `http://127.0.0.1:${port}`);
    for (let tries = 0; ; tries++) {
      try {
        const status = await driver.request('GET', '/status');
        if (status.ready) return driver;
      } catch (error) {
        if (tries > 100) throw error;
      }
      await sleep(50);
    }
  }

  constructor(child, base) {
    this.child = child;
    this.base = base;
    this.exited = new Promise((resolve) => child.once('exit', resolve));
  }

  async request(method, path, body) {
    const response = await fetch(this.base + path, {
      method,
      headers: body ? { 'content-type': 'application/json' } : {},
      body: body ? JSON.stringify(body) : undefined,
    });
    const { value } = await response.json();
    if (!response.ok) throw new Error(`${method} ${path}: ${value.error}: ${value.message}`);
    return value;
  }

  async newSession(browserName, binary, args = []) {
    const value = await this.request('POST', '/session', {
      capabilities: { alwaysMatch: { browserName, 'webkitgtk:browserOptions': { binary, args } } },
    });
    this.session = `/session/${value.sessionId}`;
    return value;
  }

  // Runs `body` (a function's source) in the page with `args`; its last
  // argument is the callback that ends the script with a value.
  executeAsync(body, args = []) {
    return this.request('POST', `${this.session}/execute/async`, { script: body, args });
  }

  title() {
    return this.request('GET', `${this.session}/title`);
  }

  async deleteSession() {
    await this.request('DELETE', this.session);
    this.session = undefined;
  }

  async stop() {
    this.child.kill();
    await this.exited;
  }
}
