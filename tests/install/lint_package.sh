#!/bin/sh
# Runs lintian, with --fail-on error,warning, on the .changes of the source and binary packages
# that build_package.sh built in OUT. It fails on any error or warning not overridden, on an
# override that nothing matches any more (unused-override, of level info), and on an override in
# the package's lintian overrides that has no comment above it to say why. Prints every tag left,
# those of level info and pedantic included. Exits 77 (skipped) without lintian; under CI=true
# that fails.
#   lint_package.sh OUT
set -eu
. "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8  # lintian's own messages and the package's UTF-8 texts
out=$1

for tool in lintian dpkg-deb; do
  command -v "$tool" >/dev/null 2>&1 ||
    skip "$tool is not installed (packages lintian, dpkg): lintian is not run"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/pirsut-lintian-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL $*"
  exit 1
}

set -- "$out"/first/pirsut_*.changes
[ $# -eq 1 ] && [ -f "$1" ] || fail "no single .changes in $out/first: $*"
changes=$1
grep -q '^ [0-9a-f]* [0-9]* pirsut_[^ ]*\.dsc$' "$changes" &&
  grep -q '^ [0-9a-f]* [0-9]* pirsut_[^ ]*\.deb$' "$changes" ||
  fail "$(basename "$changes") does not list both the source and the binary package"

status=0
# Not --show-overrides: with it lintian 2.116 fails on the overridden tags too.
lintian --fail-on error,warning --display-info --pedantic --tag-display-limit 0 "$changes" \
  >"$work/lintian.out" 2>"$work/lintian.err" || status=$?
# lintian warns on standard error that it runs as root; anything else there is shown below.
grep -v '^running with root privileges is not recommended!$' "$work/lintian.err" >&2 || true
cat "$work/lintian.out"
[ "$status" -eq 0 ] || fail "lintian --fail-on error,warning: status $status"
! grep -q 'unused-override' "$work/lintian.out" || fail "an override that matches nothing"
! grep -q '^[IPW]: pirsut[^:]*: hardening-' "$work/lintian.out" || fail "a hardening tag"
echo "ok   lintian --fail-on error,warning accepts $(basename "$changes")"

# Every override line of the package's overrides has a comment line (its reason) right above it,
# or above the override just before it when several share one reason.
set -- "$out"/first/pirsut_*.deb
dpkg-deb -x "$1" "$work/root"
overrides=$work/root/usr/share/lintian/overrides/pirsut
if [ -f "$overrides" ]; then
  awk '
    /^#/ { reason = 1; next }
    /^[[:space:]]*$/ { reason = 0; next }
    { if (!reason) { print "FAIL override without a reason above it: " $0; bad = 1 } }
    END { exit bad }
  ' "$overrides" || fail "usr/share/lintian/overrides/pirsut"
  echo "ok   every lintian override has its reason: $(grep -c '^[^#[:space:]]' "$overrides")"
fi
