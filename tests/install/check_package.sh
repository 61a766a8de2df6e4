#!/bin/sh
# Builds the Debian package with cpack and checks it: its name, version, maintainer, description
# and dependencies (the C and C++ runtime only); that it holds exactly the program, the manual
# page (compressed), the README and its picture, the sample, the changelog, the copyright file
# and the lintian overrides; that the manual page is the one in docs/, the changelog's latest
# entry is of this version and maintainer, and the copyright file carries the licence of
# LICENSE; that the packaged program runs; and that packaging left the build's
# install_manifest.txt alone. Exits 77 (skipped) without the Debian tools; under CI=true that
# fails. lint_package.sh runs lintian on the same package.
#   check_package.sh CPACK BUILD_DIR BUILT_PROGRAM
set -eu
. "$(dirname "$0")/lib.sh"
export LC_ALL=C
cpack=$1
build=$2
built=$3
source=$(dirname "$0")/../..

for tool in dpkg-deb dpkg-shlibdeps file; do
  command -v "$tool" >/dev/null 2>&1 ||
    skip "$tool is not installed (packages dpkg, dpkg-dev, file): the package is not checked"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/pirsut-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL $*"
  exit 1
}

manifest=$build/install_manifest.txt
manifest_before=$(cksum "$manifest" 2>/dev/null || echo none)
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log"
  fail "cpack -G DEB"
}
[ "$(cksum "$manifest" 2>/dev/null || echo none)" = "$manifest_before" ] ||
  fail "cpack changed $manifest"

set -- "$work"/out/*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "cpack made no single .deb: $*"
deb=$1
case "$deb" in
  */pirsut_0.40_*.deb) ;;
  *) fail "package file name $deb" ;;
esac
echo "ok   cpack -G DEB gives $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = pirsut ] || fail "Package: $(field Package)"
[ "$(field Version)" = 0.40 ] || fail "Version: $(field Version)"
field Maintainer | grep -q '^[^<]*[^ <][^<]* <[^@>]*@[^>]*>$' || fail "Maintainer: $(field Maintainer)"
[ -n "$(field Description | sed -n 2p)" ] || fail "no long description"
depends=$(field Depends)
names=$(echo "$depends" | tr ',' '\n' | sed 's/(.*//; s/ //g' | sort | tr '\n' ' ')
# libgcc-s1 is the unwinder that every C++ program and libstdc++6 itself need; a program built
# with the C++ runtime inside (PIRSUT_STATIC_RUNTIME) needs the C library alone.
case "$names" in
  "libc6 libgcc-s1 libstdc++6 " | "libc6 libstdc++6 " | "libc6 ") ;;
  *) fail "Depends: $depends" ;;
esac
echo "ok   pirsut 0.40, its maintainer and description; depends on $depends"

dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $6 }' | sort >"$work/files"
cat >"$work/expected" <<'LIST'
-rw-r--r-- ./usr/share/doc/pirsut/README.md
-rw-r--r-- ./usr/share/doc/pirsut/changelog.gz
-rw-r--r-- ./usr/share/doc/pirsut/copyright
-rw-r--r-- ./usr/share/doc/pirsut/docs/holidays.png
-rw-r--r-- ./usr/share/doc/pirsut/docs/screenshot.png
-rw-r--r-- ./usr/share/doc/pirsut/examples/Welmar.dat
-rw-r--r-- ./usr/share/lintian/overrides/pirsut
-rw-r--r-- ./usr/share/man/man1/pirsut.1.gz
-rwxr-xr-x ./usr/bin/pirsut
LIST
diff -u "$work/expected" "$work/files" || fail "the package's files differ from the list"
echo "ok   the package holds the program, its manual page, the README and its picture, the" \
  "sample, the changelog, the copyright file and the lintian overrides"

dpkg-deb -x "$deb" "$work/root"
doc=$work/root/usr/share/doc/pirsut
readme_links "$doc"

# gzip -9n: no file name and no time stamp in the header (flags and time all zero), so that the
# same sources give the same package, and the best compression (extra flags 2).
for gz in "$work/root/usr/share/man/man1/pirsut.1.gz" "$doc/changelog.gz"; do
  header=$(od -An -tx1 -j3 -N6 "$gz" | tr -d ' \n')
  [ "$header" = 000000000002 ] || fail "$(basename "$gz") is not made by gzip -9n: $header"
done
echo "ok   the manual page and the changelog are compressed with gzip -9n"

gzip -dc "$work/root/usr/share/man/man1/pirsut.1.gz" | cmp - "$source/docs/pirsut.1" ||
  fail "the packaged manual page is not docs/pirsut.1"
echo "ok   the packaged manual page is docs/pirsut.1"

gzip -dc "$doc/changelog.gz" >"$work/changelog"
for name in Version Maintainer; do
  [ "$(dpkg-parsechangelog -l "$work/changelog" -S "$name")" = "$(field "$name")" ] ||
    fail "the changelog's latest $name is not the package's: $(field "$name")"
done
echo "ok   the changelog's latest entry is of $(field Version), by $(field Maintainer)"

# The copyright file's licence text, its blank first column and the " ." of its empty lines
# taken away, is the permission notice of LICENSE, and its holder the one that LICENSE names. A
# line of blanks alone would end the paragraph, and so the text, there.
awk '/^License: Expat$/ { on = 1; next }
     on && /^ \.$/ { print ""; next }
     on && /^ .*[^[:space:]]/ { print substr($0, 2); next }
     { on = 0 }' "$doc/copyright" >"$work/license.packaged"
sed -n '/^Permission /,$p' "$source/LICENSE" >"$work/license.source"
[ -s "$work/license.source" ] && cmp "$work/license.source" "$work/license.packaged" ||
  fail "the copyright file's licence is not the text of LICENSE"
holder=$(sed -n 's/^Copyright (c) //p' "$source/LICENSE")
grep -qxF "Copyright: $holder" "$doc/copyright" || fail "the copyright file does not name $holder"
echo "ok   the copyright file carries LICENSE: $holder, Expat"

sample=$doc/examples/Welmar.dat
env -i PATH="$PATH" LC_ALL=C "$built" /M /D01/01 /E1 "/F$sample" >"$work/expected.out"
env -i PATH="$PATH" LC_ALL=C "$work/root/usr/bin/pirsut" /M /D01/01 /E1 "/F$sample" \
  >"$work/packaged.out" || fail "the packaged program: status $?"
cmp "$work/expected.out" "$work/packaged.out" || fail "the packaged program writes another listing"
echo "ok   the packaged program lists the packaged sample"
