# Sourced by run-tests: the tests that did not run and why, one a line:
#   <runner> TAB <test> TAB <reason>
# where the runner is release or sanitize (CTest in that build) or page (node's
# test runner). run-tests leaves them in build/skipped-tests.txt, where
# check-fresh-test compares the clean root's list with this machine's.

# From CTest's JUnit report $2 of build $1. GoogleTest writes a skip's reason
# on the line after "<file>:<line>: Skipped".
ctest_skips() {
  awk -v runner="$1" '
    function unescaped(s) {
      gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s); gsub(/&apos;/, "'\''", s)
      gsub(/&amp;/, "\\&", s)
      return s
    }
    /<testcase / {
      skipped = /status="(notrun|disabled)"/
      reason = /status="disabled"/ ? "disabled" : ""
      name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name)
    }
    skipped && reason_next && reason == "" && !/^\[  SKIPPED \]/ { reason = $0 }
    { reason_next = /: Skipped$/ }
    /<\/testcase>/ && skipped {
      print runner "\t" unescaped(name) "\t" (reason == "" ? "no reason given" : unescaped(reason))
      skipped = 0
    }' "$2"
}

# From node's TAP report $1: "ok <n> - <name> # SKIP <reason>", "#" in either
# written "\#".
node_skips() {
  awk '/^ *ok [0-9]+ - .* # SKIP( |$)/ {
    line = $0; sub(/^ *ok [0-9]+ - /, "", line)
    at = index(line, " # SKIP"); name = substr(line, 1, at - 1); reason = substr(line, at + 8)
    gsub(/\\#/, "#", name); gsub(/\\#/, "#", reason)
    print "page\t" name "\t" (reason == "" ? "no reason given" : reason)
  }' "$1"
}

# A run's closing lines: the tests of list $1 that did not run, by runner, and why.
skip_summary() {
  [[ -s $1 ]] || return 0
  echo
  echo "Tests that did not run ($(wc -l <"$1")):"
  awk -F'\t' '{ printf "  %-8s  %s (%s)\n", $1, $2, $3 }' "$1"
}
