// X displays of a test's own. startDesktop adds a real window manager
// (openbox), so that a window is closed as a desktop closes it: the test asks
// the window manager (wmctrl), which sends the window WM_DELETE_WINDOW.
import { execFile, spawn } from "node:child_process";
import { promisify } from "node:util";
import { eventually } from "./poll.mjs";

const run = promisify(execFile);

/** Starts Xvfb on a free display number; gives { name, stop }. */
export async function startDisplay() {
  const server = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x900x24", "-nolisten", "tcp", "-noreset"], {
    stdio: ["ignore", "ignore", "ignore", "pipe"],
  });
  const number = await new Promise((resolve, reject) => {
    server.once("exit", (code) => reject(new Error(`Xvfb ended with ${code}`)));
    server.stdio[3].once("data", (data) => resolve(String(data).trim()));
  });
  const exited = new Promise((resolve) => server.once("exit", resolve));
  return {
    name: `:${number}`,
    stop: async () => {
      server.kill();
      await exited;
    },
  };
}

/**
 * A display with openbox managing it, ready once the window manager answers.
 * Gives { env(base), closeWindow(id), stop() }: env(base) is `base` with the
 * display set.
 */
export async function startDesktop() {
  const display = await startDisplay();
  const env = (base = process.env) => ({ ...base, DISPLAY: display.name });
  const windowManager = spawn("openbox", [], { env: env(), stdio: "ignore" });
  const managerEnded = new Promise((resolve) => windowManager.once("exit", resolve));
  const stop = async () => {
    if (windowManager.exitCode === null && windowManager.signalCode === null) {
      windowManager.kill();
      await managerEnded;
    }
    await display.stop();
  };
  try {
    // wmctrl -m answers only once a window manager has taken the display
    await eventually("openbox to take the display", () => {
      if (windowManager.exitCode !== null) throw new Error(`openbox ended with ${windowManager.exitCode}`);
      return run("wmctrl", ["-m"], { env: env() }).then(() => true, () => false);
    }, { timeoutMs: 10000, everyMs: 25 });
  } catch (error) {
    await stop();
    throw error;
  }
  return {
    env,
    /** The window manager's close of the window with this X id, as its close button does. */
    closeWindow: (id) => run("wmctrl", ["-i", "-c", id], { env: env() }),
    stop,
  };
}
