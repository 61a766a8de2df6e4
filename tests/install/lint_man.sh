#!/bin/sh
# Renders a manual page with every checker found (mandoc, groff) and fails on any message, of
# whatever level. Exits 77 (skipped) when neither is installed; under CI=true that fails.
#   lint_man.sh PAGE
set -u
. "$(dirname "$0")/lib.sh"
page=$1
checked=0
failed=0

run() {
  name=$1
  shift
  messages=$("$@" 2>&1)
  status=$?
  checked=$((checked + 1))
  if [ "$status" -ne 0 ] || [ -n "$messages" ]; then
    echo "FAIL $name (status $status):"
    echo "$messages"
    failed=1
  else
    echo "ok   $name"
  fi
}

if command -v mandoc >/dev/null 2>&1; then
  run "mandoc -Tlint" mandoc -Tlint -W style "$page"
fi
if command -v groff >/dev/null 2>&1; then
  # -k reads the UTF-8 source through preconv; -Tutf8 has glyphs for every character.
  run "groff -man -ww" groff -k -Tutf8 -man -ww -z "$page"
fi
[ "$checked" -gt 0 ] || skip "neither mandoc nor groff is installed: the manual page is not checked"
exit "$failed"
