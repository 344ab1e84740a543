// Waiting in the window tests: for what must happen, a poll with a bound, so
// that a slow machine (parallel tests, the sanitizer build) only waits longer.

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Calls `probe` until it gives something truthy, and gives that; fails after `timeoutMs`. */
export async function eventually(what, probe, { timeoutMs = 30000, everyMs = 50 } = {}) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(everyMs);
  }
}
