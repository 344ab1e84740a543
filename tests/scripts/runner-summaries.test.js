// The runners' closing lines that check-fresh-test reads from the clean
// root's ./dev test log, and its failure when the log holds none.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { runFunction } from "./bash.js";

const BUILD = "[100%] Built target dispatch_test\n";
const CTEST = (build) => `Test project /root/mirelva/build/${build}
    Start 1: json.Parse
1/2 Test #1: json.Parse .......................   Passed    0.01 sec

100% tests passed, 0 tests failed out of 237

Total Test time (real) =  61.73 sec
`;
const TAP = `TAP version 13
# Subtest: closing
    # Subtest: a close asks first
    ok 1 - a close asks first
    1..1
ok 1 - closing
1..1
# tests 101
# suites 12
# pass 101
# fail 0
# cancelled 0
`;

const cases = [
  {
    what: "a passing run: ctest's line for each build and node's counts",
    log: BUILD + CTEST("release") + CTEST("sanitize") + TAP,
    code: 0,
    lines: ["100% tests passed, 0 tests failed out of 237", "100% tests passed, 0 tests failed out of 237", "# tests 101", "# pass 101", "# fail 0"],
  },
  { what: "a log that ends before the runners", log: BUILD, code: 1, lines: [] },
  { what: "an empty log", log: "", code: 1, lines: [] },
];

for (const { what, log, code, lines } of cases) {
  test(what, async (t) => {
    const folder = await mkdtemp(join(tmpdir(), "runner-summaries-"));
    t.after(() => rm(folder, { recursive: true, force: true }));
    await writeFile(join(folder, "output.log"), log);
    const found = await runFunction("runner-summaries.bash", "runner_summaries", join(folder, "output.log"));
    assert.deepEqual({ code: found.code, lines: found.stdout.split("\n").filter(Boolean) }, { code, lines });
  });
}
