#!/bin/sh
# Builds the Debian package from a copy of the sources with dpkg-buildpackage -us -uc, twice and
# without running the tests (the suite that runs this has run them): first the source and binary
# packages in OUT/first/pirsut, then, later and with another umask and time zone, the binary
# packages alone in OUT/second/elsewhere/pirsut-copy. check_package.sh compares the two and
# checks the first; lint_package.sh runs lintian on it. Exits 77 (skipped) without the Debian
# tools; under CI=true that fails.
#   build_package.sh SOURCE OUT
set -eu
. "$(dirname "$0")/lib.sh"
source=$1
out=$2

for tool in dpkg-buildpackage dh dpkg-checkbuilddeps; do
  command -v "$tool" >/dev/null 2>&1 ||
    skip "$tool is not installed (packages dpkg-dev, debhelper): the package is not built"
done

rm -rf "$out"
mkdir -p "$out"

# The files of the sources, as they are in the working tree, without any build folder.
copy_sources() {
  mkdir -p "$1"
  if git -C "$source" rev-parse --git-dir >/dev/null 2>&1; then
    (cd "$source" && git ls-files -z -co --exclude-standard |
       xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\n" "$f"; done' sh) >"$out/files"
    tar -C "$source" -cf - -T "$out/files" | tar -C "$1" -xf -
  else
    tar -C "$source" --exclude='./build*' --exclude='./obj-*' -cf - . | tar -C "$1" -xf -
  fi
}

jobs=$(nproc 2>/dev/null || echo 1)
[ "$jobs" -le 8 ] || jobs=8
build() {  # build FOLDER LOG [OPTION...]
  folder=$1
  log=$2
  shift 2
  (cd "$folder" &&
     DEB_BUILD_OPTIONS="nocheck parallel=$jobs" DEB_BUILD_PROFILES=nocheck \
       dpkg-buildpackage -us -uc "$@") >"$log" 2>&1 || {
    tail -n 60 "$log"
    echo "FAIL dpkg-buildpackage -us -uc $* in $folder (log: $log)"
    exit 1
  }
}

copy_sources "$out/first/pirsut"
build "$out/first/pirsut" "$out/first.log"
echo "ok   dpkg-buildpackage -us -uc in $out/first/pirsut"

copy_sources "$out/second/elsewhere/pirsut-copy"
sleep 1  # another second, at least, on every clock of the build
(umask 002 && TZ=Asia/Tokyo build "$out/second/elsewhere/pirsut-copy" "$out/second.log" -b)
echo "ok   dpkg-buildpackage -us -uc -b in $out/second/elsewhere/pirsut-copy, later"
