// Runs a function of one of the files that the scripts source, in bash with
// the scripts' own settings; gives its exit code and output.
import { execFile } from "node:child_process";
import { fileURLToPath } from "node:url";

const SCRIPTS = fileURLToPath(new URL("../../scripts/", import.meta.url));

export function runFunction(file, name, ...args) {
  const script = `set -euo pipefail; source "$0"; ${name} "$@"`;
  return new Promise((resolve) => {
    execFile("bash", ["-c", script, SCRIPTS + file, ...args], (error, stdout, stderr) => {
      resolve({ code: error ? error.code : 0, stdout, stderr });
    });
  });
}
