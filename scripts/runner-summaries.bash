# Sourced by check-fresh-test: the test runners' closing lines in a log of
# ./dev test, ctest's for each build and node's counts (its TAP report), as
# they stand there. Fails, printing nothing, when the log holds none.
runner_summaries() {
  grep -E '^[0-9]+% tests passed|^# (tests|pass|fail) ' "$1"
}
